#pragma once

#include <string>
#include <string_view>

namespace bonko {

// A mailto: link (as its encoded text) with only the fields a new message is
// written from kept: subject, body, cc and bcc, each under its lower-case name
// and with its value as it was. Everything else goes, attach= above all, which
// some mail clients take as a file of the user's to send along, and the
// fragment. A field's name is compared decoded, so "%61ttach" goes too.
std::string mailtoWithMessageFieldsOnly(std::string_view link);

}  // namespace bonko
