// The mixer's cost: 32 looping DirectSound duplicates, each with its own
// volume, pan and frequency, mixed for one second of output. The counter
// "cpu_share" is the part of one core that mixing in real time takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/DSound.h"
#include "platform/Mixer.h"
#include "platform/Present.h"

namespace {

void BM_Mix32Channels(benchmark::State& state) {
  platform::SetHeadless(true);
  platform::UseManualClock(true);  // the clock stands still: only Render mixes
  IDirectSound* ds = nullptr;
  if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK) {
    state.SkipWithError("no DirectSound");
    return;
  }
  const bool stereo = state.range(0) == 2;
  const WORD channels = stereo ? 2 : 1;
  WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, 22050, 0, static_cast<WORD>(2 * channels), 16, 0};
  const DWORD frames = 22050;  // one second of source
  DSBUFFERDESC desc{20, 0x80EA, frames * f.nBlockAlign, 0, &f};
  IDirectSoundBuffer* source = nullptr;
  ds->CreateSoundBuffer(&desc, &source, nullptr);
  void* p = nullptr;
  DWORD n = 0;
  source->Lock(0, desc.dwBufferBytes, &p, &n, nullptr, nullptr, 0);
  auto* samples = static_cast<int16_t*>(p);
  for (DWORD i = 0; i < n / 2; ++i) samples[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
  source->Unlock(p, n, nullptr, 0);

  std::vector<IDirectSoundBuffer*> voices;
  for (int i = 0; i < 32; ++i) {
    IDirectSoundBuffer* dup = nullptr;
    ds->DuplicateSoundBuffer(source, &dup);
    dup->SetVolume(-100 * (i % 10));
    dup->SetPan(-3000 + 200 * i);
    dup->SetFrequency(16000 + 1013 * i);
    dup->Play(0, 0, DSBPLAY_LOOPING);
    voices.push_back(dup);
  }
  std::vector<int16_t> out(2 * platform::kMixRate);
  for (auto _ : state) {
    platform::Mixer::Render(out.data(), platform::kMixRate);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cpu_share"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (IDirectSoundBuffer* v : voices) v->Release();
  source->Release();
  ds->Release();
}
BENCHMARK(BM_Mix32Channels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
