// The FMOD 3 library as the sound code binds it: our own "fmod.dll", built into
// the program, found by name through the run-time module layer and bound by
// its decorated export names, playing over the platform mixer.
//
// Samples are whole sounds decoded into memory (WAV, Ogg Vorbis, MP3, read from
// plain files by the library itself) and play on channels 0..63; modules render
// through libopenmpt. Volumes are 0..100 and linear. A sample's loop region
// runs from its loop start for its loop length (SetLoopPoints takes the start
// and the length); loop modes and module looping are 1 for once, 2 for
// repeating. An order the module does not have leaves its position alone.
// Nothing plays until FSOUND_Init has opened the output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Modules.h"

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

#define FSOUND_LOOP_OFF 0x00000001
#define FSOUND_LOOP_NORMAL 0x00000002
#define FSOUND_8BITS 0x00000008
#define FSOUND_16BITS 0x00000010
#define FSOUND_MONO 0x00000020
#define FSOUND_STEREO 0x00000040
#define FSOUND_FREE (-1)

typedef signed char (*FSOUND_SetBufferSize_t)(int ms);
typedef signed char (*FSOUND_SetHWND_t)(void* window);
typedef signed char (*FSOUND_Init_t)(int mixRate, int maxChannels, unsigned int flags);
typedef void (*FSOUND_Close_t)();
typedef FSOUND_SAMPLE* (*FSOUND_Sample_Load_t)(int index, const char* name, unsigned int mode, int memLength);
typedef FSOUND_SAMPLE* (*FSOUND_Sample_Alloc_t)(int index, int length, unsigned int mode, int defFreq, int defVol,
                                                int defPan, int defPri);
typedef void (*FSOUND_Sample_Free_t)(FSOUND_SAMPLE* sample);
typedef signed char (*FSOUND_Sample_Lock_t)(FSOUND_SAMPLE* sample, int offset, int length, void** ptr1, void** ptr2,
                                            unsigned int* len1, unsigned int* len2);
typedef signed char (*FSOUND_Sample_Unlock_t)(FSOUND_SAMPLE* sample, void* ptr1, void* ptr2, unsigned int len1,
                                              unsigned int len2);
typedef signed char (*FSOUND_Sample_SetLoopPoints_t)(FSOUND_SAMPLE* sample, int loopStart, int loopLength);
typedef unsigned int (*FSOUND_Sample_GetLength_t)(FSOUND_SAMPLE* sample);
typedef signed char (*FSOUND_Sample_GetDefaults_t)(FSOUND_SAMPLE* sample, int* defFreq, int* defVol, int* defPan,
                                                   int* defPri);
typedef unsigned int (*FSOUND_Sample_GetMode_t)(FSOUND_SAMPLE* sample);
typedef int (*FSOUND_PlaySound_t)(int channel, FSOUND_SAMPLE* sample);
typedef signed char (*FSOUND_StopSound_t)(int channel);
typedef signed char (*FSOUND_SetVolume_t)(int channel, int volume);
typedef signed char (*FSOUND_SetPaused_t)(int channel, signed char paused);
typedef signed char (*FSOUND_SetLoopMode_t)(int channel, unsigned int loopMode);
typedef signed char (*FSOUND_IsPlaying_t)(int channel);
typedef FSOUND_STREAM* (*FSOUND_Stream_OpenFile_t)(const char* name, unsigned int mode, int memLength);
typedef signed char (*FSOUND_Stream_Close_t)(FSOUND_STREAM* stream);
typedef int (*FSOUND_Stream_Play_t)(int channel, FSOUND_STREAM* stream);
typedef FMUSIC_MODULE* (*FMUSIC_LoadSong_t)(const char* name);
typedef signed char (*FMUSIC_PlaySong_t)(FMUSIC_MODULE* module);
typedef signed char (*FMUSIC_StopSong_t)(FMUSIC_MODULE* module);
typedef signed char (*FMUSIC_SetLooping_t)(FMUSIC_MODULE* module, signed char loopMode);
typedef signed char (*FMUSIC_SetOrder_t)(FMUSIC_MODULE* module, int order);
typedef signed char (*FMUSIC_SetPaused_t)(FMUSIC_MODULE* module, signed char paused);
typedef signed char (*FMUSIC_SetMasterVolume_t)(FMUSIC_MODULE* module, int volume);
typedef signed char (*FMUSIC_IsPlaying_t)(FMUSIC_MODULE* module);

namespace platform {

// The exports of "fmod.dll" (the run-time module layer publishes them at start).
std::vector<ModuleExport> FmodExports();

// Test hooks: every call the library receives, as "Name(arg,...)" with the
// plain export name, kept while recording; what a channel or module plays.
void RecordFmodCalls(bool record);
std::vector<std::string> TakeFmodCalls();
struct FmodPlayState {
  float gain = 0;  // 0..1 as the mixer applies it
  bool looping = false;
  bool playing = false;
  uint64_t frame = 0;
};
bool GetFmodChannelState(int channel, FmodPlayState* state);
bool GetFmodModuleState(FMUSIC_MODULE* module, FmodPlayState* state);
// Whether the output is open (FSOUND_Init without FSOUND_Close).
bool FmodStarted();

}  // namespace platform
