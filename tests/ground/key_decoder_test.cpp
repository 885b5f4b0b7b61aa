/*
 * Checks how the characters a terminal sends, escape sequences included, become PC keys. Each
 * table row gives the input as text and the keys expected; DecodeAll turns the text into events
 * and calls DecodeKey again and again, moving on by the count it returns, and Check compares the
 * two key lists as strings. The last test calls DecodeKey directly, because there the returned
 * count is what matters. A key is a code, a flag for extended keys and a set of shift bits, and a
 * row has to match in all three.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ground/key_decoder.h"

using namespace platform::ground;

namespace {

// One piece of what the terminal sent, as characters.
struct Piece {
    std::u32string text;
};
// The text is UTF-32, so é is one element and one event, not the two bytes of its UTF-8 form.
Piece T(std::u32string text) { return {std::move(text)}; }

// Joins the pieces end to end, so the decoder sees no border between them. Only the character of
// each event is given; the rest is left at its default.
std::vector<InputEvent> EventsOf(const std::vector<Piece>& pieces) {
    std::vector<InputEvent> events;
    for (const Piece& p : pieces)
        for (char32_t ch : p.text) events.push_back({ch});
    return events;
}

// Decodes with the final flag set, so a sequence cut off at the end of a row must still come out
// as a key and not be waited for. The held modifiers apply to every key of the row.
std::vector<PcKey> DecodeAll(const std::vector<Piece>& pieces, KeyFamily family = KeyFamily::Xterm, uint8_t held = 0) {
    const std::vector<InputEvent> events = EventsOf(pieces);
    std::vector<PcKey> keys;
    std::size_t at = 0;
    while (at < events.size()) {
        PcKey k{};
        // Passes only what is left. For ESC [ 8 $ x the first call takes four events and the
        // second one, which gives two keys.
        const std::size_t used = DecodeKey(events.data() + at, events.size() - at, true, family, held, k);
        // A count of zero would leave the position unchanged and loop for ever. Stopping gives a
        // shorter list, which then fails against the expected keys.
        if (used == 0) break;
        keys.push_back(k);
        at += used;
    }
    return keys;
}

// Bits of a key's shift byte, joined with or: Ctrl and Alt together are 12. They are not the
// numbers xterm sends, where 5 means Ctrl.
constexpr uint8_t Shift = 2, Ctrl = 4, Alt = 8;
PcKey Chr(uint8_t code, uint8_t shift = 0) { return {code, false, shift}; }
// The extended flag is part of a key's identity: Chr(15, Ctrl) is Ctrl+O, while Ext(15, Shift) is
// Shift+Tab.
PcKey Ext(uint8_t code, uint8_t shift = 0) { return {code, true, shift}; }
// An unrecognised sequence still counts as a key. Shift bits are compared as well, so rows whose
// modifiers are known spell out Ext(UnknownKey, Alt) or the like.
const PcKey Unknown = Ext(UnknownKey);

// Writes a key list so that a failure shows both lists in full. Shift+End followed by x gives
// "0,79/2 120 ": "0," marks an extended key, and the shift part is left out when it is zero.
std::string Show(const std::vector<PcKey>& keys) {
    std::string s;
    for (const PcKey& k : keys)
        s += (k.extended ? "0," : "") + std::to_string(k.code) + (k.shift ? "/" + std::to_string(k.shift) : "") + " ";
    return s;
}

// The last two members have defaults, so a row names them only when it needs the console or a held
// modifier.
struct Case {
    const char* name;
    std::vector<Piece> input;
    std::vector<PcKey> keys;
    KeyFamily family = KeyFamily::Xterm;
    // Modifier bits known from outside the input, for terminals that send the same bytes with and
    // without them.
    uint8_t held = 0;
};

void Check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A mismatch does not stop the loop, so one run reports every failing row.
        EXPECT_EQ(Show(DecodeAll(c.input, c.family, c.held)), Show(c.keys));
    }
}

// A control code from a Ctrl+letter keeps its number and gains the Ctrl bit, so Ctrl+C is 3 with
// Ctrl. Codes 8, 9, 10, 13 and 27 come without it, since the byte alone does not tell Tab from
// Ctrl+I. Both 127 and 8 mean Backspace. Other characters are given by their code page number, é
// as 0x82, and one outside the page is Unknown.
TEST(TerminalKeyDecoder, CharactersAndControlCodes) {
    // The NUL row builds its string by count, because a string made from a literal ends at the
    // first zero and would be empty.
    Check({
        // name                        input                 keys
        {"letter",                     {T(U"a")},            {Chr('a')}},
        {"capital",                    {T(U"Q")},            {Chr('Q')}},
        {"digit and sign",             {T(U"7-")},           {Chr('7'), Chr('-')}},
        {"pasted text, one key each",  {T(U"KB1")},          {Chr('K'), Chr('B'), Chr('1')}},
        {"e acute is code 130",        {T(U"é")},            {Chr(0x82)}},
        {"pound sign",                 {T(U"£")},            {Chr(0x9C)}},
        {"full block",                 {T(U"█")},            {Chr(0xDB)}},
        {"not in the code page",       {T(U"€")},            {Unknown}},
        {"no-break space is code 255", {T(U"\u00A0")},      {Chr(0xFF)}},
        {"Ctrl+C",                     {T(U"\x03")},         {Chr(3, Ctrl)}},
        {"Ctrl+Z",                     {T(U"\x1a")},         {Chr(26, Ctrl)}},
        {"Ctrl+S",                     {T(U"\x13")},         {Chr(19, Ctrl)}},
        {"Ctrl+Q",                     {T(U"\x11")},         {Chr(17, Ctrl)}},
        {"Ctrl+V",                     {T(U"\x16")},         {Chr(22, Ctrl)}},
        {"Ctrl+O",                     {T(U"\x0f")},         {Chr(15, Ctrl)}},
        {"Ctrl+2 sends NUL",           {T(std::u32string(1, U'\0'))}, {Ext(3, Ctrl)}},
        {"Backspace 127",              {T(U"\x7f")},         {Chr(8)}},
        {"Backspace 8",                {T(U"\x08")},         {Chr(8)}},
        {"Enter",                      {T(U"\r")},           {Chr(13)}},
        {"Ctrl+J",                     {T(U"\n")},           {Chr(10)}},
        {"Tab",                        {T(U"\t")},           {Chr(9)}},
        {"lone Esc",                   {T(U"\x1b")},         {Chr(27)}},
    });
}

// The number after the semicolon is one more than a set of bits: Shift 1, Alt 2, Ctrl 4, Meta 8.
// So 5 is Ctrl and 9 is Meta. A modifier can change the code as well as the shift bits: Right is
// 77, still 77 with Shift, but 116 with Ctrl. F1 is 59, then 84, 94 and 104 with Shift, Ctrl and
// Alt, and F2 to F10 follow in step, so Ctrl+F10 is 94 + 9 = 103.
TEST(TerminalKeyDecoder, XtermSequences) {
    // The numbers before ~ have gaps: F5 is 15 and F10 is 21, as 16 is skipped, and F12 is 24, as
    // 22 is skipped too. 25 has no modifier field, yet means Shift+F3. A keypad key sent as ESC O
    // and a letter stands for the character 0x40 below that letter: w (0x77) is 7 (0x37), and M
    // (0x4D) is Enter (0x0D).
    Check({
        // name                 input                    keys
        {"Up",                  {T(U"\x1b[A")},          {Ext(72)}},
        {"Up, keypad mode",     {T(U"\x1bOA")},          {Ext(72)}},
        {"Home",                {T(U"\x1b[H")},          {Ext(71)}},
        {"End, SS3",            {T(U"\x1bOF")},          {Ext(79)}},
        {"F1, SS3",             {T(U"\x1bOP")},          {Ext(59)}},
        {"F4, SS3",             {T(U"\x1bOS")},          {Ext(62)}},
        {"Ctrl+Right",          {T(U"\x1b[1;5C")},       {Ext(116, Ctrl)}},
        {"Ctrl+Left",           {T(U"\x1b[1;5D")},       {Ext(115, Ctrl)}},
        {"Ctrl+Home",           {T(U"\x1b[1;5H")},       {Ext(119, Ctrl)}},
        {"Ctrl+End",            {T(U"\x1b[1;5F")},       {Ext(117, Ctrl)}},
        {"Ctrl+PgUp",           {T(U"\x1b[5;5~")},       {Ext(132, Ctrl)}},
        {"Ctrl+PgDn",           {T(U"\x1b[6;5~")},       {Ext(118, Ctrl)}},
        {"Shift+Right",         {T(U"\x1b[1;2C")},       {Ext(77, Shift)}},
        {"Alt+Up",              {T(U"\x1b[1;3A")},       {Ext(152, Alt)}},
        {"Meta counts as Alt",  {T(U"\x1b[1;9A")},       {Ext(152, Alt)}},
        {"Shift+F1",            {T(U"\x1b[1;2P")},       {Ext(84, Shift)}},
        {"Ctrl+F1",             {T(U"\x1b[1;5P")},       {Ext(94, Ctrl)}},
        {"Alt+F1",              {T(U"\x1b[1;3P")},       {Ext(104, Alt)}},
        {"Ctrl+F4",             {T(U"\x1b[1;5S")},       {Ext(97, Ctrl)}},
        {"F5",                  {T(U"\x1b[15~")},        {Ext(63)}},
        {"Shift+F5",            {T(U"\x1b[15;2~")},      {Ext(88, Shift)}},
        {"Ctrl+F10",            {T(U"\x1b[21;5~")},      {Ext(103, Ctrl)}},
        {"Alt+F10",             {T(U"\x1b[21;3~")},      {Ext(113, Alt)}},
        {"F12",                 {T(U"\x1b[24~")},        {Ext(134)}},
        {"F3 as kitty sends it", {T(U"\x1b[13~")},       {Ext(61)}},
        {"Ins",                 {T(U"\x1b[2~")},         {Ext(82)}},
        {"Del",                 {T(U"\x1b[3~")},         {Ext(83)}},
        {"Home, VT220",         {T(U"\x1b[1~")},         {Ext(71)}},
        {"End, VT220",          {T(U"\x1b[4~")},         {Ext(79)}},
        {"Shift+F3, rxvt",      {T(U"\x1b[25~")},        {Ext(86, Shift)}},
        {"Shift+Tab",           {T(U"\x1b[Z")},          {Ext(15, Shift)}},
        {"keypad Enter",        {T(U"\x1bOM")},          {Chr(13)}},
        {"keypad 7",            {T(U"\x1bOw")},          {Chr('7')}},
    });
}

// rxvt-unicode: its own forms for the modified keys (GNU screen passes them on as they are).
TEST(TerminalKeyDecoder, RxvtSequences) {
    // The closing mark carries the modifier: ^ for Ctrl, $ for Shift, @ for both. For arrows the
    // lead does so: ESC O d is Ctrl+Left, ESC [ d is Shift+Left. When modifiers combine, Alt
    // decides the code before Ctrl, and Ctrl before Shift, while the shift byte keeps them all:
    // Ctrl+Shift+Del has Ctrl's 147, and an extra Esc turns Ctrl+Left's 115 into 155. 25 already
    // means Shift+F3, so 25^ has both bits. The key must end at the $, or the x typed after
    // Shift+End would be lost.
    Check({
        // name                   input                    keys
        {"Ctrl+Left",             {T(U"\x1bOd")},          {Ext(115, Ctrl)}},
        {"Ctrl+Right",            {T(U"\x1bOc")},          {Ext(116, Ctrl)}},
        {"Ctrl+Up",               {T(U"\x1bOa")},          {Ext(141, Ctrl)}},
        {"Ctrl+Down",             {T(U"\x1bOb")},          {Ext(145, Ctrl)}},
        {"Shift+Up",              {T(U"\x1b[a")},          {Ext(72, Shift)}},
        {"Shift+Down",            {T(U"\x1b[b")},          {Ext(80, Shift)}},
        {"Shift+Right",           {T(U"\x1b[c")},          {Ext(77, Shift)}},
        {"Shift+Left",            {T(U"\x1b[d")},          {Ext(75, Shift)}},
        {"Ctrl+Ins",              {T(U"\x1b[2^")},         {Ext(146, Ctrl)}},
        {"Ctrl+Del",              {T(U"\x1b[3^")},         {Ext(147, Ctrl)}},
        {"Ctrl+Home",             {T(U"\x1b[7^")},         {Ext(119, Ctrl)}},
        {"Ctrl+End",              {T(U"\x1b[8^")},         {Ext(117, Ctrl)}},
        {"Ctrl+PgUp",             {T(U"\x1b[5^")},         {Ext(132, Ctrl)}},
        {"Ctrl+PgDn",             {T(U"\x1b[6^")},         {Ext(118, Ctrl)}},
        {"Shift+Ins",             {T(U"\x1b[2$")},         {Ext(82, Shift)}},
        {"Shift+Del",             {T(U"\x1b[3$")},         {Ext(83, Shift)}},
        {"Shift+Home",            {T(U"\x1b[7$")},         {Ext(71, Shift)}},
        {"Shift+End, then a key", {T(U"\x1b[8$x")},        {Ext(79, Shift), Chr('x')}},
        {"Ctrl+Shift+Del",        {T(U"\x1b[3@")},         {Ext(147, Ctrl | Shift)}},
        {"Ctrl+F1",               {T(U"\x1b[11^")},        {Ext(94, Ctrl)}},
        {"Ctrl+F10",              {T(U"\x1b[21^")},        {Ext(103, Ctrl)}},
        {"Ctrl+Shift+F3",         {T(U"\x1b[25^")},        {Ext(96, Ctrl | Shift)}},
        {"Shift+F12",             {T(U"\x1b[24$")},        {Ext(136, Shift)}},
        {"Alt+Ctrl+Left",         {T(U"\x1b\x1bOd")},      {Ext(155, Ctrl | Alt)}},
        {"Alt+Ctrl+Del",          {T(U"\x1b\x1b[3^")},     {Ext(163, Ctrl | Alt)}},
        {"no key of that number", {T(U"\x1b[9^")},         {Unknown}},
        {"a parameter too many",  {T(U"\x1b[2;5^")},       {Unknown}},
        {"a mark not after digits", {T(U"\x1b[$")},        {Unknown}},
    });
}

// The two protocols put their fields in opposite order: 27;5;13~ is modifier 5, then character 13,
// while 13;5u is the character first. Ctrl+Enter becomes 10, but Ctrl+M stays 13 with the Ctrl
// bit, so the two remain distinct. For a letter the control code is worked out from the character:
// c is 99, and 99 - 96 = 3.
TEST(TerminalKeyDecoder, ModifyOtherKeysAndKitty) {
    // Lock bits must be dropped: 69 - 1 = 68 is 64 for Caps Lock plus 4 for Ctrl. In 97:65 only
    // the part before the colon counts. Kitty's keypad digits run from 57399 for 0 to 57408 for 9,
    // and its keypad Enter follows the main one, 10 with Ctrl included. Ctrl+Alt with a letter has
    // no PC key, yet its modifier bits are kept.
    Check({
        // name                          input                      keys
        {"Ctrl+Enter, modifyOtherKeys",  {T(U"\x1b[27;5;13~")},     {Chr(10, Ctrl)}},
        {"Shift+Enter, modifyOtherKeys", {T(U"\x1b[27;2;13~")},     {Chr(13, Shift)}},
        {"Ctrl+M, modifyOtherKeys 2",    {T(U"\x1b[27;5;109~")},    {Chr(13, Ctrl)}},
        {"Ctrl+Shift+M, mOK 2",          {T(U"\x1b[27;6;77~")},     {Chr(13, Ctrl | Shift)}},
        {"Enter, modifyOtherKeys 2",     {T(U"\r")},               {Chr(13)}},
        {"Ctrl+Tab, modifyOtherKeys",    {T(U"\x1b[27;5;9~")},      {Ext(148, Ctrl)}},
        {"Ctrl+Backspace, mOK",          {T(U"\x1b[27;5;127~")},    {Chr(127, Ctrl)}},
        {"Ctrl+Enter, kitty",            {T(U"\x1b[13;5u")},        {Chr(10, Ctrl)}},
        {"Ctrl+M, kitty",                {T(U"\x1b[109;5u")},       {Chr(13, Ctrl)}},
        {"Ctrl+Backspace, kitty",        {T(U"\x1b[127;5u")},       {Chr(127, Ctrl)}},
        {"Ctrl+C, kitty",                {T(U"\x1b[99;5u")},        {Chr(3, Ctrl)}},
        {"Ctrl+Shift+C, kitty",          {T(U"\x1b[99;6u")},        {Chr(3, Ctrl | Shift)}},
        {"Esc, kitty",                   {T(U"\x1b[27u")},          {Chr(27)}},
        {"Alt+A, kitty",                 {T(U"\x1b[97;3u")},        {Ext(30, Alt)}},
        {"Alt+1, kitty",                 {T(U"\x1b[49;3u")},        {Ext(120, Alt)}},
        {"Ctrl+2, kitty",                {T(U"\x1b[50;5u")},        {Ext(3, Ctrl)}},
        {"Shift+Tab, kitty",             {T(U"\x1b[9;2u")},         {Ext(15, Shift)}},
        {"Caps Lock bit ignored",        {T(U"\x1b[99;69u")},       {Chr(3, Ctrl)}},
        {"alternate key field",          {T(U"\x1b[97:65;5u")},     {Chr(1, Ctrl)}},
        {"kitty keypad 0",               {T(U"\x1b[57399u")},       {Chr('0')}},
        {"kitty keypad 9",               {T(U"\x1b[57408u")},       {Chr('9')}},
        {"kitty keypad decimal",         {T(U"\x1b[57409u")},       {Chr('.')}},
        {"kitty keypad Enter",           {T(U"\x1b[57414u")},       {Chr(13)}},
        {"kitty keypad Ctrl+Enter",      {T(U"\x1b[57414;5u")},     {Chr(10, Ctrl)}},
        {"kitty keypad Left",            {T(U"\x1b[57417u")},       {Ext(75)}},
        {"kitty keypad Ctrl+Home",       {T(U"\x1b[57423;5u")},     {Ext(119, Ctrl)}},
        {"kitty keypad Del",             {T(U"\x1b[57426u")},       {Ext(83)}},
        {"kitty keypad 5, no Num Lock",  {T(U"\x1b[57427u")},       {Ext(76)}},
        {"kitty media key",              {T(U"\x1b[57428u")},       {Unknown}},
        {"Ctrl+Alt+letter",              {T(U"\x1b[97;7u")},        {Ext(UnknownKey, Ctrl | Alt)}},
    });
}

// An Esc directly before a character means Alt, but ESC [ and ESC O also open sequences. They are
// Alt+[ and Alt+O only when nothing follows and the input is final. In the same way two Escs alone
// are Alt+Esc, while before [ A the first one adds Alt to Up.
TEST(TerminalKeyDecoder, AltAsEscPrefix) {
    // Codes follow key positions, not the alphabet: Q is 16 and P, nine keys along, is 25; the row
    // below starts with A at 30. The digits run from 120 for 1 to 129 for 0. A capital gives the
    // same key without a Shift bit. Some literals are split because a hex escape takes in every
    // hex digit after it: "\x1ba" would be the single character 0x1BA.
    Check({
        // name                  input                        keys
        {"Alt+A",                {T(U"\x1b" U"a")},           {Ext(30, Alt)}},
        {"Alt+Q",                {T(U"\x1b" U"q")},           {Ext(16, Alt)}},
        {"Alt+P",                {T(U"\x1b" U"p")},           {Ext(25, Alt)}},
        {"Alt+L",                {T(U"\x1b" U"l")},           {Ext(38, Alt)}},
        {"Alt+Z",                {T(U"\x1b" U"z")},           {Ext(44, Alt)}},
        {"Alt+M",                {T(U"\x1b" U"m")},           {Ext(50, Alt)}},
        {"Alt+Shift+X",          {T(U"\x1b" U"X")},           {Ext(45, Alt)}},
        {"Alt+1",                {T(U"\x1b" U"1")},           {Ext(120, Alt)}},
        {"Alt+0",                {T(U"\x1b" U"0")},           {Ext(129, Alt)}},
        {"Alt+-",                {T(U"\x1b-")},               {Ext(130, Alt)}},
        {"Alt+=",                {T(U"\x1b=")},               {Ext(131, Alt)}},
        {"Alt+Backspace",        {T(U"\x1b\x7f")},            {Ext(14, Alt)}},
        {"Alt+Esc",              {T(U"\x1b\x1b")},            {Ext(1, Alt)}},
        {"Alt+F1, ESC ESC O P",  {T(U"\x1b\x1bOP")},         {Ext(104, Alt)}},
        {"Alt+Up, ESC ESC [ A",  {T(U"\x1b\x1b[A")},          {Ext(152, Alt)}},
        {"Alt+[ at the end",     {T(U"\x1b[")},               {Ext(26, Alt)}},
        {"Alt+O at the end",     {T(U"\x1bO")},               {Ext(24, Alt)}},
        {"Alt with no PC key",   {T(U"\x1b!")},               {Ext(UnknownKey, Alt)}},
    });
}

// Here the bytes often say nothing of the modifiers, so the held bits have to supply them: ESC [ [
// A is 59 alone and 94 with Ctrl held.
TEST(TerminalKeyDecoder, LinuxConsole) {
    const KeyFamily L = KeyFamily::LinuxConsole;
    constexpr uint8_t S = ShiftMod, C = CtrlMod, A = AltMod;
    // The bytes 23~ are sent for both F11 and Shift+F1, and only the held Shift tells them apart:
    // 133 without it, 84 with it. The last row keeps this rule to the console, since with the
    // Xterm family the same bytes and the same held Shift are Shift+F11, 135. A held Alt only adds
    // its bit to a letter; the code stays that of the character, unlike the Esc prefix, which
    // gives 30 for A.
    Check({
        // name                          input                 keys                family held
        {"F1",                           {T(U"\x1b[[A")},      {Ext(59)},          L, 0},
        {"F5",                           {T(U"\x1b[[E")},      {Ext(63)},          L, 0},
        {"F11's bytes alone",            {T(U"\x1b[23~")},    {Ext(133)},         L, 0},
        {"F11's bytes with Shift held",  {T(U"\x1b[23~")},    {Ext(84, Shift)},   L, S},
        {"F12's bytes with Shift held",  {T(U"\x1b[24~")},    {Ext(85, Shift)},   L, S},
        {"Shift+F3",                     {T(U"\x1b[25~")},    {Ext(86, Shift)},   L, S},
        {"Shift+F10",                    {T(U"\x1b[34~")},    {Ext(93, Shift)},   L, S},
        {"Ctrl+F1: same bytes as F1",    {T(U"\x1b[[A")},      {Ext(94, Ctrl)},    L, C},
        {"Ctrl+Left: same as Left",      {T(U"\x1b[D")},      {Ext(115, Ctrl)},   L, C},
        {"Ctrl+PgUp",                    {T(U"\x1b[5~")},     {Ext(132, Ctrl)},   L, C},
        {"Shift+Tab: a Tab with Shift",  {T(U"\t")},           {Ext(15, Shift)},   L, S},
        {"Ctrl+Enter keeps its code",    {T(U"\r")},           {Chr(13, Ctrl)},    L, C},
        {"a letter learns Alt is held",  {T(U"a")},            {Chr('a', Alt)},    L, A},
        {"elsewhere F11's bytes stay F11", {T(U"\x1b[23~")},  {Ext(135, Shift)},  KeyFamily::Xterm, S},
    });
}

TEST(TerminalKeyDecoder, UnknownSequencesAreOneKey) {
    // A sequence that means nothing must be used up to its last character, or its tail would
    // appear as typed text: sixty digits and a ~ are one Unknown, not sixty-one keys. It must not
    // take more either. The x after 200~ is a key of its own, and a control code that breaks a
    // sequence off is left to be decoded next, so the Enter is not lost.
    Check({
        // name                               input                                  keys
        {"unknown final",                     {T(U"\x1b[99;99X")},                   {Unknown}},
        {"a reply with a private marker",     {T(U"\x1b[?1;2c" U"a")},               {Unknown, Chr('a')}},
        {"cursor report is not F3",           {T(U"\x1b[12;40R")},                   {Unknown}},
        {"then the next key",                 {T(U"\x1b[200~x")},                    {Unknown, Chr('x')}},
        {"unfinished at the end",             {T(U"\x1b[1;5")},                      {Unknown}},
        {"broken off by a control code",      {T(U"\x1b[1\r")},                      {Unknown, Chr(13)}},
        {"overlong parameters",               {T(U"\x1b[" + std::u32string(60, U'1') + U"~")}, {Unknown}},
        {"console F-key with a bad letter",   {T(U"\x1b[[Z")},                       {Unknown}},
    });
}

// A count of zero means that nothing was taken and the same events should be offered again with
// what arrives later. A lone Esc is not held back at this level, so the Esc key answers at once;
// waiting on it while answers are due is left to DecodeInput.
TEST(TerminalKeyDecoder, WaitsForTheRestOfASequenceUnlessFinal) {
    struct Case {
        const char* name;
        std::u32string text;
        std::size_t notFinal;  // events used when more may come
    };
    const Case Cases[] = {
        // name                text               used
        {"CSI with parameters", U"\x1b[1;5",      0},
        {"CSI alone",           U"\x1b[",         0},
        {"SS3 alone",           U"\x1bO",         0},
        {"console F-key",       U"\x1b[[",        0},
        {"lone Esc is whole",   U"\x1b",          1},
        {"complete sequence",   U"\x1b[A",        3},
        {"Alt+x is whole",      U"\x1bx",         2},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InputEvent> events = EventsOf({T(c.text)});
        PcKey k{};
        EXPECT_EQ(DecodeKey(events.data(), events.size(), false, KeyFamily::Xterm, 0, k), c.notFinal);
        // Once no more can come, everything must be used up, whole or not: ESC [ 1 ; 5 gives 0
        // above and 5 here, while ESC [ A gives 3 both times.
        EXPECT_EQ(DecodeKey(events.data(), events.size(), true, KeyFamily::Xterm, 0, k), events.size());
    }
}

}  // namespace
