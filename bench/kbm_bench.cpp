// Measures kbm and dialog doing the same kind of work in the same run and prints both side by side.
// Every figure is measured here; nothing is taken from earlier runs.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/e2e/expected_screens.h"
#include "../tests/e2e/vterm_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Options;
using e2e::Session;

constexpr int Patience = 5000;
constexpr int Runs = 11;          // start-ups, Esc presses and peak-memory samples per program
constexpr int TypedKeys = 10;     // characters typed into a field, fewer than it holds
constexpr int IdleSeconds = 10;

const char* const DialogPath = "/usr/bin/dialog";
const std::vector<std::string> DialogArgs = {"--inputbox", "Enter filename", "10", "40"};

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "lowest-highest" of the runs, "-" for none.
std::string Spread(std::vector<double> v, const char* format) {
    if (v.empty()) return "-";
    std::sort(v.begin(), v.end());
    char lo[32], hi[32];
    snprintf(lo, sizeof lo, format, v.front());
    snprintf(hi, sizeof hi, format, v.back());
    return std::string(lo) + "-" + hi;
}

// CPU time of every thread of the process, in nanoseconds (first field of schedstat).
long long CpuNs(pid_t pid) {
    long long total = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream f(dir + "/" + e->d_name + "/schedstat");
            long long ns = 0;
            if (f >> ns) total += ns;
        }
        closedir(d);
    }
    return total;
}

// The main screen is complete when every row is drawn; the command cell may be in either blink phase.
bool KbmScreenComplete(const Session& s) {
    for (int r = 1; r <= 25; ++r) {
        std::string row = s.Row(r);
        if (row == e2e::MainScreenText[static_cast<size_t>(r - 1)]) continue;
        if (r == 4 && row == e2e::WithCell(e2e::MainScreenText, 4, 33, " ")[3]) continue;
        return false;
    }
    return true;
}

bool DialogScreenComplete(const Session& s) {
    return s.ScreenContains("Enter filename") && s.ScreenContains("<Cancel>") && s.ScreenContains("└────");
}

struct Program {
    const char* name;
    bool kbm;
    std::string path;
    std::vector<std::string> args;
};

bool StartComplete(Session& s, const Program& p, double* ms) {
    auto t0 = Clock::now();
    if (!s.Start(p.path)) {
        fprintf(stderr, "%s: %s\n", p.name, s.Error().c_str());
        return false;
    }
    bool ok = s.WaitFor([&] { return p.kbm ? KbmScreenComplete(s) : DialogScreenComplete(s); }, Patience);
    *ms = MsSince(t0);
    if (!ok) fprintf(stderr, "%s: no complete first screen\n%s", p.name, s.Dump().c_str());
    return ok;
}

struct Figures {
    std::vector<double> startMs, escMs, maxRssKb, toneRssKb;
    double firstPaintBytes = 0;
    double bytesPerKey = -1, rawBytesPerKey = -1, commandBytesPerKey = -1;
    double idlePercent = -1;
    double idleWakeups = -1;   // a second, at a prompt
    double burstMs = -1;
    bool ok = true;
};

Options OptionsFor(const Program& p) {
    Options o;
    o.args = p.args;
    o.bellForSound = false;   // kbm picks its sound device as it would for the user
    return o;
}

// Start-up, Esc and peak memory: each run starts the program, waits for its first complete screen,
// presses Esc where it leaves a screen (kbm: Help back to the main screen; dialog: the box ends) and
// ends it normally, so that the peak memory is that of a whole short session.
void MeasureRun(const Program& p, Figures& f) {
    if (!f.ok) return;
    Session s(OptionsFor(p));
    double ms = 0;
    if (!StartComplete(s, p, &ms)) {
        f.ok = false;
        return;
    }
    f.startMs.push_back(ms);
    if (f.startMs.size() == 1) f.firstPaintBytes = static_cast<double>(s.BytesRead());
    if (p.kbm) {
        s.SendText("h");
        s.WaitFor([&] { return s.Text(4, 33, 1) == "h"; }, Patience);
        s.SendKey("Enter");
        if (!s.WaitFor([&] { return s.Row(2) == e2e::HelpPage1Text[1]; }, Patience)) {
            fprintf(stderr, "kbm: Help did not open\n%s", s.Dump().c_str());
            f.ok = false;
            return;
        }
        s.ReadFor(100);
        auto t0 = Clock::now();
        s.SendKey("Esc");
        bool back = s.WaitFor([&] { return s.Row(2) == e2e::MainScreenText[1]; }, Patience);
        f.escMs.push_back(MsSince(t0));
        if (!back) f.ok = false;
        s.SendText("f");
        s.WaitFor([&] { return s.Text(4, 33, 1) == "f"; }, Patience);
        s.SendKey("Enter");
    } else {
        // dialog leaves its box on the screen when it ends; its answer to Esc is the sequence that
        // gives the terminal back. The tail of its first paint is read before.
        s.ReadFor(100);
        size_t bytes = s.BytesRead();
        auto t0 = Clock::now();
        s.SendKey("Esc");
        auto ended = [&] { return s.Output().find("\x1b[?1049l", bytes) != std::string::npos; };
        bool gone = s.WaitFor(ended, Patience);
        f.escMs.push_back(MsSince(t0));
        if (!gone) f.ok = false;
    }
    if (!s.WaitExit(Patience)) {
        fprintf(stderr, "%s did not end\n", p.name);
        f.ok = false;
        return;
    }
    f.maxRssKb.push_back(static_cast<double>(s.Usage().ru_maxrss));
}

// The two programs' runs alternate, so that a change in the machine's load falls on both alike.
void MeasureRuns(const Program& a, Figures& fa, const Program& b, Figures& fb) {
    for (int run = 0; run < Runs; ++run) {
        MeasureRun(a, fa);
        if (!b.path.empty()) MeasureRun(b, fb);
    }
}

// kbm's peak memory in a session that sounds a tone: Help's wrap-around bell, through the device
// chosen as for the user (loaded at the first tone, so the short sessions above may not load it).
void MeasureToneRuns(const Program& p, Figures& f) {
    for (int run = 0; run < Runs && f.ok; ++run) {
        Session s(OptionsFor(p));
        double ms = 0;
        if (!StartComplete(s, p, &ms)) {
            f.ok = false;
            return;
        }
        s.SendText("h");
        s.WaitFor([&] { return s.Text(4, 33, 1) == "h"; }, Patience);
        s.SendKey("Enter");
        bool help = s.WaitFor([&] { return s.Row(2) == e2e::HelpPage1Text[1]; }, Patience);
        s.SendKey("Up");   // page 1 to page 3, with the bell
        bool wrapped = help && s.WaitFor([&] { return s.Row(2) != e2e::HelpPage1Text[1]; }, Patience);
        s.ReadFor(100);    // the bell's 50 ms
        s.SendKey("Esc");
        bool back = wrapped && s.WaitFor([&] { return s.Row(2) == e2e::MainScreenText[1]; }, Patience);
        s.SendText("f");
        s.WaitFor([&] { return s.Text(4, 33, 1) == "f"; }, Patience);
        s.SendKey("Enter");
        if (!back || !s.WaitExit(Patience)) {
            fprintf(stderr, "kbm: the session with a tone did not run through\n%s", s.Dump().c_str());
            f.ok = false;
            return;
        }
        f.toneRssKb.push_back(static_cast<double>(s.Usage().ru_maxrss));
    }
}

// Bytes sent to the terminal per typed character, less what the program sends anyway while idle
// (kbm's blinking cursor cell): the idle rate is measured right after, over a stretch as long.
// Fields: kbm's file-name field of Create (12 cells, "KB" offered, letters typed over it and on),
// kbm's one-cell command field (each letter replaces the last), dialog's input box (appended).
enum class Field { KbmFileName, KbmCommand, Dialog };

double BytesPerKey(const Program& p, Field field, double* raw) {
    Session s(OptionsFor(p));
    double ms = 0;
    if (!StartComplete(s, p, &ms)) return -1;
    if (field == Field::KbmFileName) {
        s.SendKey("Enter");   // the first prompt's "C": Create asks for the file name
        if (!s.WaitForText(9, 12, "KB", Patience)) {
            fprintf(stderr, "kbm: no file-name prompt\n%s", s.Dump().c_str());
            return -1;
        }
    }
    s.ReadFor(300);   // the paint's tail
    std::string typed;
    auto letter = [&](int i) -> std::string {
        if (field == Field::KbmCommand) return i % 2 ? "c" : "m";
        return i % 2 ? "b" : "a";
    };
    auto shown = [&](int i) {
        switch (field) {
        case Field::KbmCommand: return s.Text(4, 33, 1) == letter(i);
        case Field::KbmFileName: return s.Text(9, 12, static_cast<int>(typed.size())) == typed;
        case Field::Dialog: return s.ScreenContains(typed);
        }
        return false;
    };
    size_t before = s.BytesRead();
    auto t0 = Clock::now();
    for (int i = 0; i < TypedKeys; ++i) {
        typed += letter(i);
        s.SendText(letter(i));
        s.WaitFor([&] { return shown(i); }, 600);   // the command cell may be in its dark half
        s.ReadFor(20);
    }
    double typingMs = MsSince(t0);
    size_t typingBytes = s.BytesRead() - before;
    size_t idleBefore = s.BytesRead();
    auto t1 = Clock::now();
    s.ReadFor(static_cast<int>(typingMs));
    double idleRate = static_cast<double>(s.BytesRead() - idleBefore) / MsSince(t1);
    *raw = static_cast<double>(typingBytes) / TypedKeys;
    return std::max(0.0, (static_cast<double>(typingBytes) - idleRate * typingMs) / TypedKeys);
}

void MeasureTyping(const Program& p, Figures& f) {
    if (p.kbm) {
        f.bytesPerKey = BytesPerKey(p, Field::KbmFileName, &f.rawBytesPerKey);
        double raw = 0;
        f.commandBytesPerKey = BytesPerKey(p, Field::KbmCommand, &raw);
    } else {
        f.bytesPerKey = BytesPerKey(p, Field::Dialog, &f.rawBytesPerKey);
    }
    if (f.bytesPerKey < 0) f.ok = false;
}

// Voluntary context switches so far: each is one wait that blocked and woke again.
long long Wakeups(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + 24);
    return -1;
}

// Idle CPU of both programs at their prompts, over the same ten seconds.
void MeasureIdle(const Program& a, Figures& fa, const Program& b, Figures& fb) {
    Session sa(OptionsFor(a)), sb(OptionsFor(b));
    double ms = 0;
    bool haveB = !b.path.empty();
    if (!StartComplete(sa, a, &ms) || (haveB && !StartComplete(sb, b, &ms))) {
        fa.ok = false;
        return;
    }
    auto settle = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < settle) {
        sa.Pump(5);
        if (haveB) sb.Pump(5);
    }
    long long ca = CpuNs(sa.Pid()), cb = haveB ? CpuNs(sb.Pid()) : 0;
    long long wa = Wakeups(sa.Pid()), wb = haveB ? Wakeups(sb.Pid()) : 0;
    auto t0 = Clock::now();
    while (MsSince(t0) < IdleSeconds * 1000.0) {
        sa.Pump(10);
        if (haveB) sb.Pump(10);
    }
    double wallNs = MsSince(t0) * 1e6;
    fa.idlePercent = 100.0 * static_cast<double>(CpuNs(sa.Pid()) - ca) / wallNs;
    if (haveB) fb.idlePercent = 100.0 * static_cast<double>(CpuNs(sb.Pid()) - cb) / wallNs;
    fa.idleWakeups = static_cast<double>(Wakeups(sa.Pid()) - wa) / (wallNs / 1e9);
    if (haveB) fb.idleWakeups = static_cast<double>(Wakeups(sb.Pid()) - wb) / (wallNs / 1e9);
}

// A paste of 10^4 keys into a field: letters typed and deleted again, then a word; the time from
// the first byte sent to the word on the screen. kbm: Create's file-name field; dialog: its input box.
constexpr int BurstPairs = 2500;
void MeasureBurst(const Program& p, Figures& f) {
    Session s(OptionsFor(p));
    double ms = 0;
    if (!StartComplete(s, p, &ms)) return;
    std::string burst;
    if (p.kbm) {
        s.SendKey("Enter");
        if (!s.WaitForText(9, 12, "KB", Patience)) return;
        burst = "\x18";  // Ctrl+X clears the offered name
    }
    s.ReadFor(300);
    for (int i = 0; i < BurstPairs; ++i) burst += "ab\x7f\x7f";
    burst += "ZQXJ";
    const auto t0 = Clock::now();
    s.SendBytes(burst);
    if (!s.WaitFor([&] { return s.ScreenContains("ZQXJ"); }, 30000)) {
        fprintf(stderr, "%s: the burst's last word is not shown\n%s", p.name, s.Dump().c_str());
        f.ok = false;
        return;
    }
    f.burstMs = MsSince(t0);
}

std::string Ratio(double k, double d) {
    if (k < 0 || d < 0) return "-";
    char buf[32];
    if (d == 0) return k == 0 ? "1.00" : "inf";
    snprintf(buf, sizeof buf, "%.2f", k / d);
    return buf;
}

enum Verdict { Missed, Met, Information };

void Line(const char* what, double k, double d, const char* unit, const char* format, const std::string& target,
          Verdict verdict) {
    char ks[32], ds[32];
    snprintf(ks, sizeof ks, format, k);
    if (d < 0) snprintf(ds, sizeof ds, "-");
    else snprintf(ds, sizeof ds, format, d);
    printf("%-40s %10s %10s %-3s %8s   %-28s %s\n", what, ks, ds, unit, Ratio(k, d).c_str(), target.c_str(),
           verdict == Met ? "met" : verdict == Missed ? "MISSED" : "");
}

}  // namespace

// kbm's start-up where the terminal may make it wait: answers 700 ms late, and a window of 80 x 24 that grants the size asked (the wait ends with its SIGWINCH) or
// refuses it (the notice after at most 300 ms). Medians of a few runs, milliseconds.
struct SlowStarts {
    double lateAnswers = -1, sizeGranted = -1, sizeRefused = -1;
};

double MedianStart(const Options& o, const std::function<bool(const Session&)>& shown) {
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        Session s(o);
        const auto t0 = Clock::now();
        if (!s.Start(KBM_BINARY) || !s.WaitFor([&] { return shown(s); }, Patience)) {
            fprintf(stderr, "kbm: a slow start-up did not show its screen\n%s", s.Dump().c_str());
            return -1;
        }
        ms.push_back(MsSince(t0));
    }
    return Median(ms);
}

SlowStarts MeasureSlowStarts() {
    SlowStarts f;
    const auto mainScreen = [](const Session& s) { return KbmScreenComplete(s); };
    Options late;
    late.bellForSound = false;
    late.replyDelayMs = 700;
    f.lateAnswers = MedianStart(late, mainScreen);
    Options granted;
    granted.rows = 24;
    granted.windowOps = true;
    f.sizeGranted = MedianStart(granted, mainScreen);
    Options refused;
    refused.rows = 24;
    f.sizeRefused = MedianStart(refused, [](const Session& s) { return s.ScreenContains("kbm needs 80 x 25"); });
    return f;
}

// The first screen where the terminal answers nothing (a logger, a plain pty) or answers 200 ms
// late, against dialog showing a simple box in the same kind of terminal: kbm to "Choose action.",
// dialog to its box whole. The two programs' runs alternate.
const std::vector<std::string> DialogBoxArgs = {"--msgbox", "A simple box", "6", "40"};

struct FirstScreens {
    std::vector<double> kbm, dialog;
    bool ok = true;
};

double MsToShown(const Options& o, const std::string& program, const std::function<bool(const Session&)>& shown) {
    Session s(o);
    const auto t0 = Clock::now();
    if (!s.Start(program) || !s.WaitFor([&] { return shown(s); }, Patience)) {
        fprintf(stderr, "%s: no first screen\n%s", program.c_str(), s.Dump().c_str());
        return -1;
    }
    return MsSince(t0);
}

FirstScreens MeasureFirstScreens(const Options& terminal, bool haveDialog) {
    FirstScreens f;
    Options dialog = terminal;
    dialog.args = DialogBoxArgs;
    for (int run = 0; run < Runs && f.ok; ++run) {
        const double k = MsToShown(terminal, KBM_BINARY, [](const Session& s) { return s.ScreenContains("Choose action."); });
        const double d = haveDialog ? MsToShown(dialog, DialogPath, [](const Session& s) {
            return s.ScreenContains("A simple box") && s.ScreenContains("└────");
        })
                                    : 0;
        if (k < 0 || d < 0) f.ok = false;
        f.kbm.push_back(k);
        if (haveDialog) f.dialog.push_back(d);
    }
    return f;
}

int main() {
    Program kbm{"kbm", true, KBM_BINARY, {}};
    Program dialog{"dialog", false, access(DialogPath, X_OK) == 0 ? DialogPath : "", DialogArgs};
    Figures fk, fd;
    bool haveDialog = !dialog.path.empty();
    if (!haveDialog) fprintf(stderr, "dialog is not installed: only kbm's own figures are printed\n");

    MeasureRuns(kbm, fk, dialog, fd);
    MeasureToneRuns(kbm, fk);
    MeasureTyping(kbm, fk);
    if (haveDialog) MeasureTyping(dialog, fd);
    MeasureIdle(kbm, fk, dialog, fd);
    MeasureBurst(kbm, fk);
    if (haveDialog) MeasureBurst(dialog, fd);
    const SlowStarts slow = MeasureSlowStarts();
    Options silentTerminal, lateTerminal;
    silentTerminal.bellForSound = lateTerminal.bellForSound = false;
    silentTerminal.silent = true;
    lateTerminal.replyDelayMs = 200;
    const FirstScreens silent = MeasureFirstScreens(silentTerminal, haveDialog);
    const FirstScreens late = MeasureFirstScreens(lateTerminal, haveDialog);
    if (!silent.ok || !late.ok) fk.ok = false;
    if (!fk.ok || (haveDialog && !fd.ok)) {
        fprintf(stderr, "a measurement failed; the figures below are incomplete\n");
    }

    double kStart = Median(fk.startMs), dStart = Median(fd.startMs);
    double kEsc = Median(fk.escMs), dEsc = Median(fd.escMs);
    double kRss = Median(fk.maxRssKb), dRss = Median(fd.maxRssKb);
    printf("kbm against dialog (%s), measured together in this run; medians of %d runs\n",
           haveDialog ? DialogArgs[0].c_str() : "missing", Runs);
    printf("%-40s %10s %10s %-3s %8s   %-28s %s\n", "measure", "kbm", "dialog", "", "kbm/dlg", "target", "");
    Line("bytes per typed character (no blinking)", fk.bytesPerKey, fd.bytesPerKey, "B", "%.1f",
         "<= 0.8 x dialog",
         (haveDialog && fk.bytesPerKey >= 0 && fk.bytesPerKey <= 0.8 * fd.bytesPerKey) ? Met : Missed);
    Line("  the same with blinking", fk.rawBytesPerKey, fd.rawBytesPerKey, "B", "%.1f", "(for information)",
         Information);
    Line("  kbm's one-cell command field", fk.commandBytesPerKey, fd.bytesPerKey, "B", "%.1f", "(for information)",
         Information);
    Line("idle CPU at a prompt over 10 s", fk.idlePercent, fd.idlePercent, "%", "%.4f", "kbm <= 0.1 % of a core",
         (fk.idlePercent >= 0 && fk.idlePercent <= 0.1) ? Met : Missed);
    // The blinking cell needs a wake-up at each of its changes: 1000 / 267 ms = 3.75 a second; the
    // 10 s window holds 37 or 38 of them, so 3.8 is the bound a count of whole wake-ups can meet.
    Line("  wake-ups a second at a prompt", fk.idleWakeups, fd.idleWakeups, "/s", "%.2f", "kbm <= 3.8 (blink 3.75)",
         (fk.idleWakeups >= 0 && fk.idleWakeups <= 3.8) ? Met : Missed);
    Line("10^4 pasted keys to the screen after them", fk.burstMs, fd.burstMs, "ms", "%.0f", "<= dialog",
         (haveDialog && fk.burstMs >= 0 && fk.burstMs <= fd.burstMs) ? Met : Missed);
    Line("Esc to the screen's change", kEsc, dEsc, "ms", "%.1f", "kbm <= 50 ms",
         (kEsc >= 0 && kEsc <= 50) ? Met : Missed);
    Line("start-up to the first complete screen", kStart, dStart, "ms", "%.1f", "<= dialog",
         (haveDialog && kStart >= 0 && kStart <= dStart) ? Met : Missed);
    Line("peak memory (max RSS)", kRss, dRss, "KB", "%.0f", "<= dialog",
         (haveDialog && kRss >= 0 && kRss <= dRss) ? Met : Missed);
    Line("  kbm's, a session with a tone", Median(fk.toneRssKb), dRss, "KB", "%.0f", "(for information)",
         Information);
    Line("bytes of the first complete screen", fk.firstPaintBytes, fd.firstPaintBytes, "B", "%.0f",
         "(for information)", Information);
    Line("start-up, answers 700 ms late", slow.lateAnswers, -1, "ms", "%.1f", "(for information)", Information);
    Line("start-up, 80 x 24 granting 80 x 25", slow.sizeGranted, -1, "ms", "%.1f", "(for information)", Information);
    Line("  refusing it: to the notice", slow.sizeRefused, -1, "ms", "%.1f", "(for information)", Information);
    printf("the first screen in a terminal slow to answer or silent; dialog showing a simple box (%s):\n",
           DialogBoxArgs[0].c_str());
    for (const auto& [what, f] : {std::pair<const char*, const FirstScreens*>{"first screen, terminal answering nothing", &silent},
                                  {"first screen, answers 200 ms late", &late}}) {
        const double k = f->ok ? Median(f->kbm) : -1, d = haveDialog && f->ok ? Median(f->dialog) : -1;
        Line(what, k, d, "ms", "%.1f", "<= 1.2 x dialog", (d >= 0 && k >= 0 && k <= 1.2 * d) ? Met : Missed);
    }
    printf("spread, fastest to slowest run: first screen answering nothing kbm %s ms, dialog %s ms; answers 200 ms "
           "late kbm %s ms, dialog %s ms\n",
           Spread(silent.kbm, "%.1f").c_str(), Spread(silent.dialog, "%.1f").c_str(), Spread(late.kbm, "%.1f").c_str(),
           Spread(late.dialog, "%.1f").c_str());
    printf("spread, fastest to slowest run: start-up kbm %s ms, dialog %s ms; peak memory kbm %s KB, dialog %s KB\n",
           Spread(fk.startMs, "%.1f").c_str(), Spread(fd.startMs, "%.1f").c_str(),
           Spread(fk.maxRssKb, "%.0f").c_str(), Spread(fd.maxRssKb, "%.0f").c_str());
    return fk.ok && (!haveDialog || fd.ok) ? 0 : 1;
}
