// Tones, chosen once at start: the PC speaker on a Linux console, ALSA's default device on a local
// desktop, else one terminal bell per sound. Whatever the choice, a wait takes its full time.
// ALSA is loaded with dlopen and its device opened at the first tone, so a run that sounds nothing
// through it never maps the library nor reads its configuration (together most of a megabyte).
#include <dirent.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/session.h"
#include "platform/terminal/square_wave.h"

#if KBM_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#endif

namespace platform::terminal {

namespace {

constexpr int ClickMs = 10;  // shorter tones are key clicks: no bell for them

#if KBM_HAVE_ALSA
constexpr unsigned SampleRate = 48000;
constexpr int16_t Amplitude = 6000;

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool LoadAlsa() {
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return false;
    AlsaFunctions found{};
    const bool all = Find(library, "snd_lib_error_set_handler", found.setErrorHandler) &&
                     Find(library, "snd_pcm_open", found.open) && Find(library, "snd_pcm_nonblock", found.nonblock) &&
                     Find(library, "snd_pcm_set_params", found.setParams) &&
                     Find(library, "snd_pcm_writei", found.writei) && Find(library, "snd_pcm_recover", found.recover) &&
                     Find(library, "snd_pcm_drain", found.drain) && Find(library, "snd_pcm_prepare", found.prepare) &&
                     Find(library, "snd_pcm_drop", found.drop) && Find(library, "snd_pcm_close", found.close);
    if (!all) {
        dlclose(library);
        return false;
    }
    Term.Alsa = found;
    return true;
}

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

bool OpenAlsa() {
    if (!LoadAlsa()) return false;
    // Before any other ALSA call, or a machine without a card prints its complaints over the screen.
    Term.Alsa.setErrorHandler(SilentAlsaError);
    if (Term.Alsa.open(&Term.Pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        Term.Pcm = nullptr;
        return false;
    }
    if (Term.Alsa.nonblock(Term.Pcm, 0) < 0 ||
        Term.Alsa.setParams(Term.Pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate, 1,
                            30000) < 0) {
        Term.Alsa.close(Term.Pcm);
        Term.Pcm = nullptr;
        return false;
    }
    return true;
}

void CloseAlsa() {
    if (Term.Pcm == nullptr) return;
    Term.Alsa.drop(Term.Pcm);
    Term.Alsa.close(Term.Pcm);
    Term.Pcm = nullptr;
}

// The device of the first tone; a device that cannot be had makes the bell the choice from then on.
bool AlsaReady() {
    if (!Term.PcmTried) {
        Term.PcmTried = true;
        if (!OpenAlsa()) Term.Chosen = SoundBackend::Bell;
    }
    return Term.Pcm != nullptr;
}

bool WriteSquareWave(int hertz, int milliseconds) {
    int16_t chunk[960];
    long frames = static_cast<long>(SampleRate) * milliseconds / 1000;
    Term.Wave.rate = SampleRate;
    Term.Wave.hertz = hertz > 0 ? static_cast<unsigned>(hertz) : 0;
    int failures = 0;
    while (frames > 0) {
        const long n = frames < 960 ? frames : 960;
        FillSquareWave(Term.Wave, chunk, n, Amplitude);
        const int16_t* p = chunk;
        long left = n;
        while (left > 0) {
            const snd_pcm_sframes_t w = Term.Alsa.writei(Term.Pcm, p, static_cast<snd_pcm_uframes_t>(left));
            if (w < 0) {
                if (Term.Alsa.recover(Term.Pcm, static_cast<int>(w), 1) < 0 || ++failures > 8) return false;
                continue;
            }
            p += w;
            left -= w;
        }
        frames -= n;
    }
    Term.PcmWritten = true;
    return true;
}
#endif

void RingBell() {
    Out("\a");
    FlushOutput();
}

#if KBM_HAVE_ALSA
// ALSA is worth loading only where it has something to play on: a sound card, a sound server that its
// default device would reach, or a configuration of the user's own (a ~/.asoundrc may name a file or
// a server). Elsewhere loading it costs a megabyte and dozens of opens for nothing but the bell.
bool SomethingToPlayOn() {
    auto there = [](const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; };
    if (DIR* cards = opendir("/dev/snd")) {
        bool any = false;
        while (dirent* entry = readdir(cards))
            if (entry->d_name[0] != '.') any = true;
        closedir(cards);
        if (any) return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime != nullptr ? runtime : "";
    const char* home = std::getenv("HOME");
    return std::getenv("PULSE_SERVER") != nullptr || std::getenv("ALSA_CONFIG_PATH") != nullptr ||
           (!folder.empty() && (there(folder + "/pulse/native") || there(folder + "/pipewire-0"))) ||
           (home != nullptr && there(std::string(home) + "/.asoundrc")) || there("/etc/asound.conf");
}
#endif

}  // namespace

void InitSound() {
    if (Term.SoundChosen) return;
    Term.SoundChosen = true;
    int type = 0;
    if (ioctl(Term.TtyFd, KDGKBTYPE, &type) == 0 && ioctl(Term.TtyFd, KIOCSOUND, 0) == 0) {
        Term.Chosen = SoundBackend::Speaker;
        Term.SpeakerFd = Term.TtyFd;
        return;
    }
    // Over SSH, ALSA would play on the far machine.
    const bool remote = std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
#if KBM_HAVE_ALSA
    if (!remote && SomethingToPlayOn()) {
        Term.Chosen = SoundBackend::Alsa;  // its device is opened at the first tone
        return;
    }
#else
    (void)remote;
#endif
    Term.Chosen = SoundBackend::Bell;
}

void ShutdownSound() {
    Term.SoundChosen = true;  // nothing is opened after the end
    SoundOffFromSignal();
    Term.SpeakerFd = -1;
#if KBM_HAVE_ALSA
    Term.PcmTried = true;
    CloseAlsa();
#endif
    Term.ToneHertz = 0;
}

void SoundOffFromSignal() {
    if (Term.SpeakerFd >= 0) ioctl(Term.SpeakerFd, KIOCSOUND, 0);
}

void SoundAtKeyWait() { Term.BellSinceKeyWait = false; }

// The sounding part of a wait; the caller waits out whatever time is left.
void PlayToneFor(int milliseconds) {
    if (Term.ToneHertz <= 0 || milliseconds <= 0) return;
    switch (Term.Chosen) {
        case SoundBackend::Speaker: break;  // it sounds by itself from ToneOn to ToneOff
        case SoundBackend::Alsa:
#if KBM_HAVE_ALSA
            if (AlsaReady()) {
                if (!WriteSquareWave(Term.ToneHertz, milliseconds)) {
                    CloseAlsa();
                    Term.Chosen = SoundBackend::Bell;  // the device failed: the next choice
                }
                break;
            }
#endif
            [[fallthrough]];  // no device to be had: this sound is already the bell's
        case SoundBackend::Bell:
            // One bell per sound: a cue of several tones rings once, a key click not at all.
            if (milliseconds >= ClickMs && !Term.BellSinceKeyWait) {
                RingBell();
                Term.BellSinceKeyWait = true;
            }
            break;
    }
}

}  // namespace platform::terminal

namespace platform {

using namespace platform::terminal;

void ToneOn(int hertz) {
    InitSound();
    Term.ToneHertz = hertz;
#if KBM_HAVE_ALSA
    Term.Wave.phase = 0;
#endif
    if (Term.Chosen == SoundBackend::Speaker && Term.SpeakerFd >= 0 && hertz > 0)
        ioctl(Term.SpeakerFd, KIOCSOUND, 1193180 / hertz);
}

void ToneOff() {
    Term.ToneHertz = 0;
    if (Term.Chosen == SoundBackend::Speaker) SoundOffFromSignal();
#if KBM_HAVE_ALSA
    if (Term.Chosen == SoundBackend::Alsa && Term.Pcm != nullptr && Term.PcmWritten) {
        Term.Alsa.drain(Term.Pcm);
        Term.Alsa.prepare(Term.Pcm);
        Term.PcmWritten = false;
    }
#endif
}

void Delay(int milliseconds) {
    if (!Term.Running) return;
    ShowScreen();
    const int64_t deadline = MonotonicMs() + (milliseconds > 0 ? milliseconds : 0);
    PlayToneFor(milliseconds);
    WaitUntil(deadline, false);
}

}  // namespace platform
