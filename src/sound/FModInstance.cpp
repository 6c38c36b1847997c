/*
 * Loads fmod.dll at run time into one process-wide FMOD_INSTANCE and counts the users that share
 * it. The first AcquireFModInstance creates the record, and the constructor resolves each export
 * by its decorated stdcall name through Bind. The last ReleaseFModInstance deletes it, and the
 * destructor unloads the library. A missing library or any missing export shows an error box and
 * exits the process, so every pointer in a live record is non-null. Users must acquire before
 * touching gFMod and release once for each acquire.
 */
#include "sound/FModInstance.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Kite {

FMOD_INSTANCE* gFMod = nullptr;

namespace {

std::atomic<int32_t> gFModReferences{0};

// The quoted name goes into the error box, for example "_FSOUND_Init@12" function not found in
// fmod.dll.
template <typename F>
void Bind(HMODULE module, const char* name, F& field) {
  field = reinterpret_cast<F>(GetProcAddress(module, name));
  std::string quoted = "\"";
  quoted.append(name).push_back('"');
  CheckFModExport(quoted.c_str(), reinterpret_cast<void*>(field));
}

}  // namespace

void CheckFModExport(const char* displayName, void* pointer) {
  if (pointer != nullptr) return;
  char text[1024];
  std::snprintf(text, sizeof text, "%s function not found in fmod.dll", displayName);
  MessageBoxA(nullptr, text, "Error", MB_ICONERROR);
  std::exit(1);
}

FMOD_INSTANCE::FMOD_INSTANCE() {
  mModule = LoadLibraryA("fmod.dll");
  // Without the library every pointer stays null; AcquireFModInstance checks mModule and exits.
  if (mModule == nullptr) return;
  HMODULE m = mModule;
  Bind(m, "_FSOUND_SetBufferSize@4", FSOUND_SetBufferSize);
  Bind(m, "_FSOUND_SetHWND@4", FSOUND_SetHWND);
  Bind(m, "_FSOUND_Init@12", FSOUND_Init);
  Bind(m, "_FSOUND_Close@0", FSOUND_Close);
  Bind(m, "_FSOUND_Sample_Load@16", FSOUND_Sample_Load);
  Bind(m, "_FSOUND_Sample_Alloc@28", FSOUND_Sample_Alloc);
  Bind(m, "_FSOUND_Sample_Free@4", FSOUND_Sample_Free);
  Bind(m, "_FSOUND_Sample_Lock@28", FSOUND_Sample_Lock);
  Bind(m, "_FSOUND_Sample_Unlock@20", FSOUND_Sample_Unlock);
  Bind(m, "_FSOUND_Sample_SetLoopPoints@12", FSOUND_Sample_SetLoopPoints);
  Bind(m, "_FSOUND_Sample_GetLength@4", FSOUND_Sample_GetLength);
  Bind(m, "_FSOUND_Sample_GetDefaults@20", FSOUND_Sample_GetDefaults);
  Bind(m, "_FSOUND_Sample_GetMode@4", FSOUND_Sample_GetMode);
  Bind(m, "_FSOUND_PlaySound@8", FSOUND_PlaySound);
  Bind(m, "_FSOUND_StopSound@4", FSOUND_StopSound);
  Bind(m, "_FSOUND_SetVolume@8", FSOUND_SetVolume);
  Bind(m, "_FSOUND_SetPaused@8", FSOUND_SetPaused);
  Bind(m, "_FSOUND_SetLoopMode@8", FSOUND_SetLoopMode);
  Bind(m, "_FSOUND_IsPlaying@4", FSOUND_IsPlaying);
  Bind(m, "_FSOUND_Stream_OpenFile@12", FSOUND_Stream_OpenFile);
  Bind(m, "_FSOUND_Stream_Close@4", FSOUND_Stream_Close);
  Bind(m, "_FSOUND_Stream_Play@8", FSOUND_Stream_Play);
  Bind(m, "_FMUSIC_LoadSong@4", FMUSIC_LoadSong);
  Bind(m, "_FMUSIC_PlaySong@4", FMUSIC_PlaySong);
  Bind(m, "_FMUSIC_StopSong@4", FMUSIC_StopSong);
  Bind(m, "_FMUSIC_SetLooping@8", FMUSIC_SetLooping);
  Bind(m, "_FMUSIC_SetOrder@8", FMUSIC_SetOrder);
  Bind(m, "_FMUSIC_SetPaused@8", FMUSIC_SetPaused);
  Bind(m, "_FMUSIC_SetMasterVolume@8", FMUSIC_SetMasterVolume);
  Bind(m, "_FMUSIC_IsPlaying@4", FMUSIC_IsPlaying);
}

// Every bound pointer is invalid once the library is freed.
FMOD_INSTANCE::~FMOD_INSTANCE() {
  if (mModule != nullptr) FreeLibrary(mModule);
}

int FModReferenceCount() { return gFModReferences.load(); }

void AcquireFModInstance() {
  // The count rises on every call, but only the first call creates the record.
  ++gFModReferences;
  if (gFMod != nullptr) return;
  gFMod = new FMOD_INSTANCE();
  if (gFMod->mModule == nullptr) {
    MessageBoxA(nullptr, "Can't find fmod.dll.", "Error", MB_ICONERROR);
    std::exit(1);
  }
}

void ReleaseFModInstance() {
  // A release while no record exists leaves the count unchanged.
  if (gFMod == nullptr) return;
  // The record is deleted only when the count falls to zero.
  if (--gFModReferences > 0) return;
  delete gFMod;
  gFMod = nullptr;
}

}  // namespace Kite
