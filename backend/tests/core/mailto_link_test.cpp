#include "core/mailto_link.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

TEST(MailtoLink, KeepsOnlyTheFieldsOfANewMessage) {
  const struct {
    const char* link;
    const char* expected;
  } cases[] = {
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi&body=Back%20to%20work",
       "mailto:a@example.com?subject=Hi&body=Back%20to%20work"},
      {"mailto:a@example.com?cc=b@example.com&bcc=c@example.com&cc=d@example.com",
       "mailto:a@example.com?cc=b@example.com&bcc=c@example.com&cc=d@example.com"},
      // Whatever a client may act on beyond writing the message goes.
      {"mailto:a@example.com?attach=/home/user/.ssh/id_rsa", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi&attach=%2Fetc%2Fpasswd&body=x",
       "mailto:a@example.com?subject=Hi&body=x"},
      {"mailto:a@example.com?attachment=a&ATTACH=b&%61ttach=c&Attach=d", "mailto:a@example.com"},
      {"mailto:?to=a@example.com&in-reply-to=%3Cid%3E&x-mailer=y", "mailto:"},
      // Names in any case or encoded are still the fields; values stay as given.
      {"mailto:a@example.com?SUBJECT=Hi&%62ody=x%26attach%3D%2Fetc",
       "mailto:a@example.com?subject=Hi&body=x%26attach%3D%2Fetc"},
      // A value holding "=" or "?" is one value.
      {"mailto:a@example.com?body=a=b?c", "mailto:a@example.com?body=a=b?c"},
      // Fields without a value, empty ones, broken escapes.
      {"mailto:a@example.com?subject&body=", "mailto:a@example.com?body="},
      {"mailto:a@example.com?&&subject=x&", "mailto:a@example.com?subject=x"},
      {"mailto:a@example.com?sub%6=x&%zzbody=y&body%=z", "mailto:a@example.com"},
      {"mailto:a@example.com?", "mailto:a@example.com"},
      // The fragment is no part of a message.
      {"mailto:a@example.com?subject=x#attach=y", "mailto:a@example.com?subject=x"},
      {"mailto:a@example.com#?attach=y", "mailto:a@example.com"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mailtoWithMessageFieldsOnly(c.link), c.expected) << c.link;
  }
}

}  // namespace
}  // namespace bonko
