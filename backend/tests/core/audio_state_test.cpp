/*
 * Exercises the sending half of a playback command channel, and a mutex that remembers when a
 * holder threw. Commands reach the receiver in the order sent; once the receiver is destroyed, a
 * send returns an error text instead of nullopt.
 */
#include "core/audio_state.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

TEST(AudioState, QueuesInOrderUntilTheReceiverIsGone) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  AudioState audio(std::move(sender));
  EXPECT_EQ(audio.send(PlayCommand{"a.mp3"}), std::nullopt);
  EXPECT_EQ(audio.send(StopCommand{}), std::nullopt);

  auto first = receiver.tryReceive();
  ASSERT_TRUE(first && std::holds_alternative<PlayCommand>(*first));
  EXPECT_EQ(std::get<PlayCommand>(*first).file, "a.mp3");
  auto second = receiver.tryReceive();
  ASSERT_TRUE(second && std::holds_alternative<StopCommand>(*second));
  EXPECT_FALSE(receiver.tryReceive());

  { auto gone = std::move(receiver); }
  EXPECT_EQ(audio.send(StopCommand{}), "sending on a closed channel");
  EXPECT_EQ(audio.send(PlayCommand{"a.mp3"}), "sending on a closed channel");
}

TEST(PoisonMutex, AHolderThatThrowsPoisonsEveryLaterTaker) {
  PoisonMutex<int> value(1);
  EXPECT_FALSE(value.lock().poisoned());
  // Unwinding destroys the guard, and that marks the mutex. The write made before the throw is
  // kept, so the next taker reads 2.
  try {
    auto guard = value.lock();
    *guard = 2;
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  auto guard = value.lock();
  EXPECT_TRUE(guard.poisoned());
  EXPECT_EQ(*guard, 2);
}

}  // namespace
}  // namespace bonko
