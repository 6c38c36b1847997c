// The binding of the BASS library ("bass.dll", loaded at run time from the
// current folder): one process-wide record of its exports, counted by its
// users, and the short channel sequences the music player builds on. A missing
// library or export ends the process with a box saying which.
#pragma once

#include "platform/Bass.h"

namespace Kite {

struct BASS_INSTANCE {
  BASS_INSTANCE();
  virtual ~BASS_INSTANCE();

  // A stopped module restarted from an order (the low 16 bits of offset).
  void PlayModuleFrom(DWORD channel, int offset, DWORD flags);
  void PlayChannelWithFlags(DWORD channel, DWORD flags, BOOL restart);
  void RestartChannel(DWORD channel);
  void ResumeChannel(DWORD channel);
  bool SetModuleAmplify(DWORD channel, DWORD value);

  HMODULE mModule = nullptr;
  bool mNewerApi = false;
  BASS_GetVersion_t BASS_GetVersion = nullptr;
  BASS_InitOld_t BASS_Init = nullptr;        // older generation
  BASS_InitNew_t BASS_Init2 = nullptr;       // newer generation
  BASS_Free_t BASS_Free = nullptr;
  BASS_Stop_t BASS_Stop = nullptr;
  BASS_Start_t BASS_Start = nullptr;
  BASS_SetGlobalVolumes_t BASS_SetGlobalVolumes = nullptr;
  BASS_SetVolume_t BASS_SetVolume = nullptr;
  BASS_GetVolume_t BASS_GetVolume = nullptr;
  BASS_GetInfo_t BASS_GetInfo = nullptr;
  BASS_SetConfig_t BASS_SetConfig = nullptr;
  BASS_GetConfig_t BASS_GetConfig = nullptr;
  BASS_ChannelStop_t BASS_ChannelStop = nullptr;
  BASS_ChannelPlay_t BASS_ChannelPlay = nullptr;
  BASS_ChannelPause_t BASS_ChannelPause = nullptr;
  BASS_ChannelSetAttributes_t BASS_ChannelSetAttributes = nullptr;
  BASS_ChannelGetAttributes_t BASS_ChannelGetAttributes = nullptr;
  BASS_ChannelSetPosition_t BASS_ChannelSetPosition = nullptr;
  BASS_ChannelGetPosition_t BASS_ChannelGetPosition = nullptr;
  BASS_ChannelSetFlags_t BASS_ChannelSetFlags = nullptr;
  BASS_ChannelIsActive_t BASS_ChannelIsActive = nullptr;
  BASS_ChannelSlideAttributes_t BASS_ChannelSlideAttributes = nullptr;
  BASS_ChannelIsSliding_t BASS_ChannelIsSliding = nullptr;
  BASS_ChannelGetLevel_t BASS_ChannelGetLevel = nullptr;
  BASS_ChannelSetFX_t BASS_ChannelSetFX = nullptr;
  BASS_ChannelRemoveFX_t BASS_ChannelRemoveFX = nullptr;
  BASS_ChannelGetLength_t BASS_ChannelGetLength = nullptr;
  BASS_ChannelGetData_t BASS_ChannelGetData = nullptr;
  BASS_ChannelPreBuf_t BASS_ChannelPreBuf = nullptr;
  BASS_ChannelSetSync_t BASS_ChannelSetSync = nullptr;
  BASS_ChannelRemoveSync_t BASS_ChannelRemoveSync = nullptr;
  BASS_MusicLoadOld_t BASS_MusicLoad = nullptr;   // older generation
  BASS_MusicLoadNew_t BASS_MusicLoad2 = nullptr;  // newer generation
  BASS_MusicFree_t BASS_MusicFree = nullptr;
  BASS_StreamCreateFile_t BASS_StreamCreateFile = nullptr;
  BASS_StreamFree_t BASS_StreamFree = nullptr;
  BASS_FXSetParameters_t BASS_FXSetParameters = nullptr;
  BASS_FXGetParameters_t BASS_FXGetParameters = nullptr;
  BASS_MusicGetAttribute_t BASS_MusicGetAttribute = nullptr;
  BASS_MusicSetAttribute_t BASS_MusicSetAttribute = nullptr;
  BASS_MusicGetOrders_t BASS_MusicGetOrders = nullptr;
  BASS_MusicGetOrderPosition_t BASS_MusicGetOrderPosition = nullptr;
  BASS_PluginLoad_t BASS_PluginLoad = nullptr;
  BASS_SampleLoad_t BASS_SampleLoad = nullptr;
  BASS_SampleFree_t BASS_SampleFree = nullptr;
  BASS_SampleSetInfo_t BASS_SampleSetInfo = nullptr;
  BASS_SampleGetInfo_t BASS_SampleGetInfo = nullptr;
  BASS_SampleGetChannel_t BASS_SampleGetChannel = nullptr;
  BASS_SampleStop_t BASS_SampleStop = nullptr;
  BASS_ErrorGetCode_t BASS_ErrorGetCode = nullptr;
};

// The shared record (null while nobody holds it) and its reference count.
extern BASS_INSTANCE* gBass;
int BassReferenceCount();

void AcquireBassInstance();
void ReleaseBassInstance();
// Ends the process with a box naming the export when the pointer is null.
void CheckBassExport(const char* name, void* pointer);

}  // namespace Kite
