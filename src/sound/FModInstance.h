// The binding of the FMOD 3 library ("fmod.dll", loaded at run time): one
// process-wide record of its thirty exports, found by their decorated names and
// counted by their users (the sound manager when it uses FMOD, and the FMOD
// music player). A missing library or export ends the process with a box.
#pragma once

#include "platform/Fmod.h"
#include "platform/Win32.h"

namespace Kite {

struct FMOD_INSTANCE {
  FMOD_INSTANCE();
  virtual ~FMOD_INSTANCE();

  HMODULE mModule = nullptr;
  FSOUND_SetBufferSize_t FSOUND_SetBufferSize = nullptr;
  FSOUND_SetHWND_t FSOUND_SetHWND = nullptr;
  FSOUND_Init_t FSOUND_Init = nullptr;
  FSOUND_Close_t FSOUND_Close = nullptr;
  FSOUND_Sample_Load_t FSOUND_Sample_Load = nullptr;
  FSOUND_Sample_Alloc_t FSOUND_Sample_Alloc = nullptr;
  FSOUND_Sample_Free_t FSOUND_Sample_Free = nullptr;
  FSOUND_Sample_Lock_t FSOUND_Sample_Lock = nullptr;
  FSOUND_Sample_Unlock_t FSOUND_Sample_Unlock = nullptr;
  FSOUND_Sample_SetLoopPoints_t FSOUND_Sample_SetLoopPoints = nullptr;
  FSOUND_Sample_GetLength_t FSOUND_Sample_GetLength = nullptr;
  FSOUND_Sample_GetDefaults_t FSOUND_Sample_GetDefaults = nullptr;
  FSOUND_Sample_GetMode_t FSOUND_Sample_GetMode = nullptr;
  FSOUND_PlaySound_t FSOUND_PlaySound = nullptr;
  FSOUND_StopSound_t FSOUND_StopSound = nullptr;
  FSOUND_SetVolume_t FSOUND_SetVolume = nullptr;
  FSOUND_SetPaused_t FSOUND_SetPaused = nullptr;
  FSOUND_SetLoopMode_t FSOUND_SetLoopMode = nullptr;
  FSOUND_IsPlaying_t FSOUND_IsPlaying = nullptr;
  FSOUND_Stream_OpenFile_t FSOUND_Stream_OpenFile = nullptr;
  FSOUND_Stream_Close_t FSOUND_Stream_Close = nullptr;
  FSOUND_Stream_Play_t FSOUND_Stream_Play = nullptr;
  FMUSIC_LoadSong_t FMUSIC_LoadSong = nullptr;
  FMUSIC_PlaySong_t FMUSIC_PlaySong = nullptr;
  FMUSIC_StopSong_t FMUSIC_StopSong = nullptr;
  FMUSIC_SetLooping_t FMUSIC_SetLooping = nullptr;
  FMUSIC_SetOrder_t FMUSIC_SetOrder = nullptr;
  FMUSIC_SetPaused_t FMUSIC_SetPaused = nullptr;
  FMUSIC_SetMasterVolume_t FMUSIC_SetMasterVolume = nullptr;
  FMUSIC_IsPlaying_t FMUSIC_IsPlaying = nullptr;
};

// The shared record (null while nobody holds it) and its reference count.
extern FMOD_INSTANCE* gFMod;
int FModReferenceCount();

void AcquireFModInstance();
void ReleaseFModInstance();
// Ends the process with a box naming the export when the pointer is null.
void CheckFModExport(const char* displayName, void* pointer);

}  // namespace Kite
