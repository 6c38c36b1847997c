// The BASS music library as the music player binds it: our own "bass.dll",
// built into the program and found by name through the run-time module layer,
// playing over the platform mixer.
//
// Streams (WAV, Ogg Vorbis, MP3) decode from the caller's memory (Ogg Vorbis as
// it plays, the others when created); module music
// renders through libopenmpt. A channel's volume is 0..100 and linear; options
// 5 and 6 of BASS_SetConfig (newer generation) or BASS_SetGlobalVolumes (older
// generation) scale streams and modules, 0..100 each. Stopping keeps the
// position, so playing without restart goes on from there. A module position
// with bit 31 set names an order in its low 16 bits; an order the module does
// not have starts it from the beginning.
//
// Two generations of the interface exist, told apart by BASS_SetConfig: the
// newer one takes a class id in BASS_Init and a rate in BASS_MusicLoad.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Modules.h"
#include "platform/Win32.h"

typedef uint64_t QWORD;
typedef DWORD HMUSIC;
typedef DWORD HSTREAM;
typedef DWORD HSAMPLE;
typedef DWORD HCHANNEL;
typedef DWORD HSYNC;
typedef DWORD HFX;
typedef DWORD HPLUGIN;

#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_POSITION 7
#define BASS_ERROR_INIT 8
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_UNKNOWN (-1)

#define BASS_SAMPLE_LOOP 4
#define BASS_MUSIC_RAMP 0x200
#define BASS_MUSIC_POSRESET 0x8000

#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

#define BASS_CONFIG_BUFFER 0
#define BASS_CONFIG_GVOL_SAMPLE 4
#define BASS_CONFIG_GVOL_STREAM 5
#define BASS_CONFIG_GVOL_MUSIC 6

#define BASS_MUSIC_ATTRIB_AMPLIFY 0

// The exports as the player calls them.
typedef DWORD (*BASS_GetVersion_t)();
typedef BOOL (*BASS_InitOld_t)(int device, DWORD freq, DWORD flags, HWND win);
typedef BOOL (*BASS_InitNew_t)(int device, DWORD freq, DWORD flags, HWND win, const void* clsid);
typedef BOOL (*BASS_Free_t)();
typedef BOOL (*BASS_Stop_t)();
typedef BOOL (*BASS_Start_t)();
typedef void (*BASS_SetGlobalVolumes_t)(int musvol, int samvol, int strvol);
typedef BOOL (*BASS_SetVolume_t)(DWORD volume);
typedef int (*BASS_GetVolume_t)();
typedef BOOL (*BASS_GetInfo_t)(void* info);
typedef DWORD (*BASS_SetConfig_t)(DWORD option, DWORD value);
typedef DWORD (*BASS_GetConfig_t)(DWORD option);
typedef BOOL (*BASS_ChannelStop_t)(DWORD handle);
typedef BOOL (*BASS_ChannelPlay_t)(DWORD handle, BOOL restart);
typedef BOOL (*BASS_ChannelPause_t)(DWORD handle);
typedef BOOL (*BASS_ChannelSetAttributes_t)(DWORD handle, int freq, int volume, int pan);
typedef BOOL (*BASS_ChannelGetAttributes_t)(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
typedef BOOL (*BASS_ChannelSetPosition_t)(DWORD handle, QWORD pos);
typedef QWORD (*BASS_ChannelGetPosition_t)(DWORD handle);
typedef DWORD (*BASS_ChannelSetFlags_t)(DWORD handle, DWORD flags);
typedef DWORD (*BASS_ChannelIsActive_t)(DWORD handle);
typedef BOOL (*BASS_ChannelSlideAttributes_t)(DWORD handle, int freq, int volume, int pan, DWORD time);
typedef DWORD (*BASS_ChannelIsSliding_t)(DWORD handle);
typedef DWORD (*BASS_ChannelGetLevel_t)(DWORD handle);
typedef HFX (*BASS_ChannelSetFX_t)(DWORD handle, DWORD type, DWORD priority);
typedef BOOL (*BASS_ChannelRemoveFX_t)(DWORD handle, HFX fx);
typedef QWORD (*BASS_ChannelGetLength_t)(DWORD handle);
typedef DWORD (*BASS_ChannelGetData_t)(DWORD handle, void* buffer, DWORD length);
typedef BOOL (*BASS_ChannelPreBuf_t)(DWORD handle);
typedef HSYNC (*BASS_ChannelSetSync_t)(DWORD handle, DWORD type, QWORD param, void* proc, DWORD user);
typedef BOOL (*BASS_ChannelRemoveSync_t)(DWORD handle, HSYNC sync);
typedef HMUSIC (*BASS_MusicLoadOld_t)(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
typedef HMUSIC (*BASS_MusicLoadNew_t)(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags,
                                      DWORD freq);
typedef BOOL (*BASS_MusicFree_t)(HMUSIC handle);
typedef HSTREAM (*BASS_StreamCreateFile_t)(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
typedef BOOL (*BASS_StreamFree_t)(HSTREAM handle);
typedef BOOL (*BASS_FXSetParameters_t)(HFX fx, const void* params);
typedef BOOL (*BASS_FXGetParameters_t)(HFX fx, void* params);
typedef DWORD (*BASS_MusicGetAttribute_t)(DWORD handle, DWORD attrib);
typedef void (*BASS_MusicSetAttribute_t)(DWORD handle, DWORD attrib, DWORD value);
typedef DWORD (*BASS_MusicGetOrders_t)(HMUSIC handle);
typedef DWORD (*BASS_MusicGetOrderPosition_t)(HMUSIC handle);
typedef HPLUGIN (*BASS_PluginLoad_t)(const char* file, DWORD flags);
typedef HSAMPLE (*BASS_SampleLoad_t)(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max,
                                     DWORD flags);
typedef BOOL (*BASS_SampleFree_t)(HSAMPLE handle);
typedef BOOL (*BASS_SampleSetInfo_t)(HSAMPLE handle, const void* info);
typedef BOOL (*BASS_SampleGetInfo_t)(HSAMPLE handle, void* info);
typedef HCHANNEL (*BASS_SampleGetChannel_t)(HSAMPLE handle, BOOL onlyNew);
typedef BOOL (*BASS_SampleStop_t)(HSAMPLE handle);
typedef int (*BASS_ErrorGetCode_t)();

namespace platform {

// The exports of "bass.dll" in one generation (the run-time module layer
// publishes the newer one at start).
std::vector<ModuleExport> BassExports(bool newerGeneration);
// Publishes "bass.dll" in the generation asked for (the newer one unless a
// test says otherwise). Registering again replaces the exports.
void RegisterBassModule(bool newerGeneration = true);

// Test hooks: every call the library receives, as "Name(arg,arg,...)", is kept
// while recording (handles as numbers, a window or pointer as "ptr" or
// "null"); failing loads make BASS_StreamCreateFile and BASS_MusicLoad return 0.
void RecordBassCalls(bool record);
std::vector<std::string> TakeBassCalls();
void FailBassLoads(bool fail);
// Called by a load while it decodes (on the loading caller's thread); null for none.
void SetBassDecodeHook(void (*hook)());

// What a channel is doing, for tests: its volume as the mixer applies it
// (channel volume and master volume together, 0..1), its looping, its
// position and length in frames (a stream still decoding: the length its file
// claims) and how many frames of its sound are decoded. False for an unknown
// handle.
struct BassChannelState {
  float gain = 0;
  bool looping = false;
  bool playing = false;
  uint64_t frame = 0;
  uint32_t frames = 0;
  uint32_t decoded = 0;
};
bool GetBassChannelState(DWORD handle, BassChannelState* state);

}  // namespace platform
