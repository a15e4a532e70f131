// A player's sound at the private sound server: one playback stream that plays a
// tone ("tone") or digital silence ("silence"), started corked when asked
// ("corked"), until the process is stopped. Prints "playing <sink input index>"
// once the server has the stream.
//
//   media-stream tone|silence [corked]
#include <math.h>
#include <pulse/pulseaudio.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { RATE = 16000 };

static int tone;
static uint64_t position;

static void on_write(pa_stream *stream, size_t bytes, void *userdata) {
  (void)userdata;
  void *data = NULL;
  if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data) return;
  int16_t *samples = data;
  for (size_t i = 0; i < bytes / sizeof(int16_t); ++i, ++position) {
    // 440 Hz at half of full scale: heard by anyone.
    samples[i] = tone ? (int16_t)(16000.0 * sin(2.0 * M_PI * 440.0 * (double)position / RATE)) : 0;
  }
  pa_stream_write(stream, data, bytes, NULL, 0, PA_SEEK_RELATIVE);
}

static void on_stream_state(pa_stream *stream, void *userdata) {
  (void)userdata;
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      printf("playing %u\n", pa_stream_get_index(stream));
      fflush(stdout);
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      fprintf(stderr, "stream ended: %s\n", pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
      exit(1);
    default:
      break;
  }
}

static void on_context_state(pa_context *context, void *userdata) {
  int corked = *(int *)userdata;
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
      const pa_sample_spec spec = {.format = PA_SAMPLE_S16NE, .rate = RATE, .channels = 1};
      pa_stream *stream = pa_stream_new(context, "media-stream", &spec, NULL);
      pa_stream_set_state_callback(stream, on_stream_state, NULL);
      pa_stream_set_write_callback(stream, on_write, NULL);
      pa_stream_flags_t flags = corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS;
      if (pa_stream_connect_playback(stream, NULL, NULL, flags, NULL, NULL) < 0) {
        fprintf(stderr, "connect_playback: %s\n", pa_strerror(pa_context_errno(context)));
        exit(1);
      }
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      fprintf(stderr, "context ended: %s\n", pa_strerror(pa_context_errno(context)));
      exit(1);
    default:
      break;
  }
}

int main(int argc, char **argv) {
  if (argc < 2 || (strcmp(argv[1], "tone") != 0 && strcmp(argv[1], "silence") != 0)) {
    fprintf(stderr, "usage: media-stream tone|silence [corked]\n");
    return 2;
  }
  tone = strcmp(argv[1], "tone") == 0;
  int corked = argc > 2 && strcmp(argv[2], "corked") == 0;
  pa_mainloop *loop = pa_mainloop_new();
  pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "media-stream");
  pa_context_set_state_callback(context, on_context_state, &corked);
  if (pa_context_connect(context, NULL, PA_CONTEXT_NOAUTOSPAWN, NULL) < 0) {
    fprintf(stderr, "connect: %s\n", pa_strerror(pa_context_errno(context)));
    return 1;
  }
  int result = 0;
  pa_mainloop_run(loop, &result);
  return result;
}
