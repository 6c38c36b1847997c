/*
 * Loads the BASS library at run time, looks up its exports by name into one shared record of
 * function pointers, and keeps that record alive while any user holds it. Most exports are
 * required, and a missing one ends the process; a few are optional and stay null for callers to
 * test. Whether BASS_SetConfig is present picks the newer or older generation, which decides which
 * form of Init and MusicLoad is set. Users pair AcquireBassInstance with ReleaseBassInstance, and
 * the playback helpers call through gBass's pointers.
 */
#include "sound/BassInstance.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Kite {

// Created by the first AcquireBassInstance and deleted when the count falls to zero.
BASS_INSTANCE* gBass = nullptr;

namespace {

std::atomic<int32_t> gBassReferences{0};

// Shows an error box, then exits with status 1; it never returns.
void Fatal(const char* text) {
  MessageBoxA(nullptr, text, "Error", MB_ICONERROR);
  std::exit(1);
}

// Casts the looked-up address to the field's pointer type; a required export that is missing ends
// the process through CheckBassExport.
template <typename F>
void Bind(HMODULE module, const char* name, F& field, bool required = true) {
  field = reinterpret_cast<F>(GetProcAddress(module, name));
  if (required) CheckBassExport(name, reinterpret_cast<void*>(field));
}

}  // namespace

void CheckBassExport(const char* name, void* pointer) {
  if (pointer != nullptr) return;
  char text[1024];
  std::snprintf(text, sizeof text, "%s function not found in bass.dll", name);
  Fatal(text);
}

BASS_INSTANCE::BASS_INSTANCE() {
  mModule = LoadLibraryA(".\\bass.dll");
  // Without the library every pointer stays null; AcquireBassInstance treats this as fatal.
  if (mModule == nullptr) return;
  HMODULE m = mModule;
  Bind(m, "BASS_Init", BASS_Init);
  Bind(m, "BASS_Free", BASS_Free);
  Bind(m, "BASS_Stop", BASS_Stop);
  Bind(m, "BASS_Start", BASS_Start);
  Bind(m, "BASS_SetGlobalVolumes", BASS_SetGlobalVolumes, false);
  Bind(m, "BASS_SetVolume", BASS_SetVolume, false);
  // Either volume setter will do, but at least one must exist.
  if (BASS_SetGlobalVolumes == nullptr && BASS_SetVolume == nullptr)
    Fatal("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
  Bind(m, "BASS_SetConfig", BASS_SetConfig, false);
  Bind(m, "BASS_GetConfig", BASS_GetConfig, false);
  Bind(m, "BASS_GetVolume", BASS_GetVolume);
  Bind(m, "BASS_GetInfo", BASS_GetInfo);
  Bind(m, "BASS_GetVersion", BASS_GetVersion);
  Bind(m, "BASS_ChannelStop", BASS_ChannelStop);
  Bind(m, "BASS_ChannelPlay", BASS_ChannelPlay);
  Bind(m, "BASS_ChannelPause", BASS_ChannelPause);
  Bind(m, "BASS_ChannelSetAttributes", BASS_ChannelSetAttributes);
  Bind(m, "BASS_ChannelGetAttributes", BASS_ChannelGetAttributes);
  Bind(m, "BASS_ChannelSetPosition", BASS_ChannelSetPosition);
  Bind(m, "BASS_ChannelGetPosition", BASS_ChannelGetPosition);
  Bind(m, "BASS_ChannelIsActive", BASS_ChannelIsActive);
  Bind(m, "BASS_ChannelSetFlags", BASS_ChannelSetFlags);
  Bind(m, "BASS_ChannelSlideAttributes", BASS_ChannelSlideAttributes);
  Bind(m, "BASS_ChannelIsSliding", BASS_ChannelIsSliding);
  Bind(m, "BASS_ChannelGetLevel", BASS_ChannelGetLevel);
  Bind(m, "BASS_ChannelSetSync", BASS_ChannelSetSync);
  Bind(m, "BASS_ChannelRemoveSync", BASS_ChannelRemoveSync);
  Bind(m, "BASS_ChannelGetData", BASS_ChannelGetData);
  Bind(m, "BASS_FXSetParameters", BASS_FXSetParameters);
  Bind(m, "BASS_FXGetParameters", BASS_FXGetParameters);
  Bind(m, "BASS_ChannelSetFX", BASS_ChannelSetFX);
  Bind(m, "BASS_ChannelRemoveFX", BASS_ChannelRemoveFX);
  Bind(m, "BASS_MusicLoad", BASS_MusicLoad);
  Bind(m, "BASS_MusicFree", BASS_MusicFree);
  Bind(m, "BASS_MusicGetAttribute", BASS_MusicGetAttribute);
  Bind(m, "BASS_MusicSetAttribute", BASS_MusicSetAttribute);
  Bind(m, "BASS_StreamCreateFile", BASS_StreamCreateFile);
  Bind(m, "BASS_StreamFree", BASS_StreamFree);
  Bind(m, "BASS_MusicGetOrders", BASS_MusicGetOrders);
  Bind(m, "BASS_MusicGetOrderPosition", BASS_MusicGetOrderPosition);
  Bind(m, "BASS_SampleLoad", BASS_SampleLoad);
  Bind(m, "BASS_SampleFree", BASS_SampleFree);
  Bind(m, "BASS_SampleSetInfo", BASS_SampleSetInfo);
  Bind(m, "BASS_SampleGetInfo", BASS_SampleGetInfo);
  Bind(m, "BASS_SampleGetChannel", BASS_SampleGetChannel);
  Bind(m, "BASS_SampleStop", BASS_SampleStop);
  Bind(m, "BASS_ErrorGetCode", BASS_ErrorGetCode);
  mNewerApi = BASS_SetConfig != nullptr;
  if (mNewerApi) {
    // The newer generation's Init and MusicLoad take one more argument.
    BASS_Init2 = reinterpret_cast<BASS_InitNew_t>(reinterpret_cast<FARPROC>(BASS_Init));
    BASS_MusicLoad2 = reinterpret_cast<BASS_MusicLoadNew_t>(reinterpret_cast<FARPROC>(BASS_MusicLoad));
    BASS_Init = nullptr;
    BASS_MusicLoad = nullptr;
    // These are looked for only in the newer generation and may stay null.
    Bind(m, "BASS_PluginLoad", BASS_PluginLoad, false);
    Bind(m, "BASS_ChannelGetLength", BASS_ChannelGetLength, false);
    Bind(m, "BASS_ChannelPreBuf", BASS_ChannelPreBuf, false);
  }
}

BASS_INSTANCE::~BASS_INSTANCE() {
  // Every bound pointer points into the module and is invalid once it is freed.
  if (mModule != nullptr) FreeLibrary(mModule);
}

void BASS_INSTANCE::PlayModuleFrom(DWORD channel, int offset, DWORD flags) {
  BASS_ChannelStop(channel);
  // The order goes in the low 16 bits, marked by bit 31 (and so all bits above).
  const int32_t position = static_cast<int32_t>((static_cast<uint32_t>(offset) & 0xFFFFu) | 0x80000000u);
  BASS_ChannelSetPosition(channel, static_cast<QWORD>(static_cast<int64_t>(position)));
  BASS_ChannelSetFlags(channel, flags);
  BASS_ChannelPlay(channel, 0);
}

void BASS_INSTANCE::PlayChannelWithFlags(DWORD channel, DWORD flags, BOOL restart) {
  BASS_ChannelSetFlags(channel, flags);
  BASS_ChannelPlay(channel, restart);
}

// Passes 1 as the restart argument, where ResumeChannel passes 0.
void BASS_INSTANCE::RestartChannel(DWORD channel) { BASS_ChannelPlay(channel, 1); }
void BASS_INSTANCE::ResumeChannel(DWORD channel) { BASS_ChannelPlay(channel, 0); }

bool BASS_INSTANCE::SetModuleAmplify(DWORD channel, DWORD value) {
  BASS_MusicSetAttribute(channel, BASS_MUSIC_ATTRIB_AMPLIFY, value);
  return true;
}

int BassReferenceCount() { return gBassReferences.load(); }

// The count goes up on every call, but only the first one loads the library.
void AcquireBassInstance() {
  ++gBassReferences;
  if (gBass != nullptr) return;
  gBass = new BASS_INSTANCE();
  if (gBass->mModule == nullptr) Fatal("Can't find bass.dll.");
}

// Does nothing while there is no record; otherwise the last release deletes it and frees the
// library.
void ReleaseBassInstance() {
  if (gBass == nullptr) return;
  if (--gBassReferences > 0) return;
  delete gBass;
  gBass = nullptr;
}

}  // namespace Kite
