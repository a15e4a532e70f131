# Sourced by the scripts that build FFmpeg: the parts of it the program decodes
# with, the same for Linux and the Win32 tests. Files come in by their content
# (audio/ffmpeg_sound), through the program's own reader, so no protocol is
# built. What can be imported (MP3, WAV, M4A) and the built-in MP3s, with room:
# every PCM layout a WAV or an M4A may hold, the ADPCM of old WAVs, FLAC, ALAC,
# Ogg Vorbis and Opus, and raw AAC. The resampler takes any sample format.
FFMPEG_AUDIO_OPTIONS=(
  --disable-everything --disable-autodetect --disable-programs --disable-doc
  --disable-network --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc
  --enable-static --disable-shared
  --enable-decoder=mp3,mp3float,mp2,mp2float,aac,alac,flac,vorbis,opus,adpcm_ms,adpcm_ima_wav
  --enable-decoder=pcm_u8,pcm_s8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be
  --enable-decoder=pcm_f32le,pcm_f32be,pcm_f64le,pcm_f64be,pcm_alaw,pcm_mulaw
  --enable-demuxer=mp3,wav,mov,aac,flac,ogg
  --enable-parser=mpegaudio,aac,flac,vorbis,opus
)
