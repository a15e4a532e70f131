#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <thread>

#include "audio/ffmpeg_sound.h"
#include "audio/library_messages.h"
#include "audio/sound_files.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SwappedSoundTest : public test::SoundFilesTest {
 protected:
  SwappedSoundTest() { silenceAudioLibraryMessages(); }
};

// A sound's name swapped for a fifo and back while it is opened again and again
// (a file replaced while Bonko plays it, or by someone who wants it silent): a
// fifo opened to read waits for a writer, and once the fifo is renamed away no
// writer can ever come, so an open that waits holds up every later sound.
TEST_F(SwappedSoundTest, ANameSwappedForAFifoNeverHoldsUpTheOpen) {
  constexpr int kOpens = 2000;
  // Both stay here for good, so that each swap is one rename of a second name
  // over the sound's, and the fifo can be found to free a stuck open at the end.
  const fs::path tone = writeFile("tone.wav", test::toneWav(800));
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path sound = dir / "swapped.wav";
  const fs::path next = dir / "next";
  ASSERT_EQ(::link(tone.c_str(), sound.c_str()), 0);

  std::atomic<bool> swapping{true};
  std::thread swapper([&] {
    while (swapping) {
      for (const fs::path& name : {fifo, tone}) {
        ::link(name.c_str(), next.c_str());
        std::rename(next.c_str(), sound.c_str());
      }
    }
  });
  std::atomic<int> opened{0};
  std::thread opener([&] {
    for (int i = 0; i < kOpens; ++i) {
      openFfmpegSound(sound, {48000, 2});
      ++opened;
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (opened < kOpens && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(opened, kOpens) << "an open waited for a writer of the fifo";
  swapping = false;
  swapper.join();
  // Frees an open that still waits, so that the test ends either way.
  while (opened < kOpens) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    std::this_thread::sleep_for(1ms);
  }
  opener.join();
}

// Read whole where a sound is looked up, a fifo is refused at once, writer or not.
TEST_F(SwappedSoundTest, AFifoIsNeverReadWhole) {
  const fs::path fifo = dir / "fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readSoundFile(fifo), nullptr);
}

}  // namespace
}  // namespace bonko
