/*
 * Turns numbers into field text and field text back into numbers. LoadStartValue writes the
 * caller's value into Buffer, keeps a copy in StartText and draws the field; ConvertInteger and
 * ConvertReal parse a text and report where it goes wrong; FormatNumber right-aligns Buffer and
 * puts commas in. The parsers take leading blanks but neither trailing blanks nor commas, so a
 * text must be converted before FormatNumber groups it. On failure they leave value alone, and
 * only then do they set errorPosition, which counts from 1.
 */
#include <charconv>
#include <cmath>
#include <system_error>

#include "screen/field_edit.h"

namespace screen {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Right-aligns `text` in a field of `width` cells: the buffer becomes the padded text.
void PadLeftInto(FieldText& buffer, const char* text, uint8_t length, uint8_t width) {
    char padded[FieldTextCapacity];
    // A text as wide as the field or wider gets no blanks: 5 characters in 8 cells get 3, 9
    // characters get none.
    uint8_t blanks = length < width ? static_cast<uint8_t>(width - length) : 0;
    if (blanks + length > FieldTextCapacity) blanks = static_cast<uint8_t>(FieldTextCapacity - length);
    for (uint8_t i = 0; i < blanks; ++i) padded[i] = ' ';
    for (uint8_t i = 0; i < length; ++i) padded[blanks + i] = text[i];
    buffer.Assign(std::string_view(padded, blanks + length));
}

}  // namespace

FieldText TrimBlanks(const FieldText& text) {
    std::size_t first = 0, last = text.length;
    while (first < last && text.chars[first] == ' ') ++first;
    while (last > first && text.chars[last - 1] == ' ') --last;
    // An empty or all-blank text yields one blank, so the result has a first character for
    // FormatNumber to look at.
    if (first == last) return FieldText(" ");
    return FieldText(std::string_view(text.chars + first, last - first));
}

// Optional blanks, an optional sign, then digits, all of it held in 32 bits.
bool ConvertInteger(const FieldText& text, int32_t& value, int& errorPosition) {
    const int n = text.length;
    int i = 0;
    while (i < n && text.chars[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text.chars[i] == '+' || text.chars[i] == '-')) negative = text.chars[i++] == '-';
    // Negative numbers reach one further: -2147483648 converts, 2147483648 fails at position 10.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long v = 0;
    int digits = 0;
    for (; i < n && IsDigit(text.chars[i]); ++i, ++digits) {
        v = v * 10 + (text.chars[i] - '0');
        // Tested after each digit, so v stays far inside long long however many digits follow.
        if (v > limit) {
            errorPosition = i + 1;
            return false;
        }
    }
    // "12A" gives position 3, a lone sign 2, an empty text 1.
    if (digits == 0 || i < n) {
        errorPosition = i + 1;
        return false;
    }
    value = static_cast<int32_t>(negative ? -v : v);
    return true;
}

// Optional blanks, an optional sign, digits, optionally a point and more digits, optionally "E" with an
// optional sign and digits. Each part that is begun must have its digits.
bool ConvertReal(const FieldText& text, double& value, int& errorPosition) {
    const int n = text.length;
    const char* c = text.chars;
    int i = 0;
    while (i < n && c[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (c[i] == '+' || c[i] == '-')) negative = c[i++] == '-';
    // from_chars accepts no plus sign, so parsing starts behind the sign and the minus is applied
    // at the end.
    const int mantissaStart = i;
    // Where the first significant digit stands against the point, to tell overflow from underflow.
    long long magnitude = 0;
    bool significant = false;
    int intDigits = 0;
    for (; i < n && IsDigit(c[i]); ++i, ++intDigits) {
        if (c[i] != '0') significant = true;
        if (significant) ++magnitude;
    }
    auto fail = [&](int position) {
        errorPosition = position + 1;
        return false;
    };
    // The point needs a digit before it: ".5" fails at position 1.
    if (intDigits == 0) return fail(i);
    if (i < n && c[i] == '.') {
        ++i;
        int fracDigits = 0;
        for (; i < n && IsDigit(c[i]); ++i, ++fracDigits) {
            if (c[i] != '0') significant = true;
            // Zeros between the point and the first significant digit count down: 1234.5 has
            // magnitude 4, 0.5 has 0, 0.001 has -2.
            if (!significant) --magnitude;
        }
        if (fracDigits == 0) return fail(i);
    }
    long long exponent = 0;
    bool exponentNegative = false;
    if (i < n && c[i] == 'E') {
        ++i;
        if (i < n && (c[i] == '+' || c[i] == '-')) exponentNegative = c[i++] == '-';
        int expDigits = 0;
        // Past the cap digits are still read but no longer added, so a long exponent cannot
        // overflow.
        for (; i < n && IsDigit(c[i]); ++i, ++expDigits)
            if (exponent < 100000) exponent = exponent * 10 + (c[i] - '0');
        if (expDigits == 0) return fail(i);
    }
    if (i < n) return fail(i);

    double v = 0;
    const auto parsed = std::from_chars(c + mantissaStart, c + n, v, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow alike and leaves v unchanged, so the size
        // decides: 1E400 gives 1 + 400 = 401 and becomes HUGE_VAL, 1E-400 gives -399 and becomes
        // 0. Both count as converted.
        magnitude += exponentNegative ? -exponent : exponent;
        v = magnitude > 0 ? HUGE_VAL : 0.0;
    } else if (parsed.ec != std::errc() || parsed.ptr != c + n) {
        return fail(static_cast<int>(parsed.ptr - c));  // the checks above leave nothing for this
    }
    value = negative ? -v : v;
    return true;
}

bool LoadStartValue(FieldEditState& s) {
    char digits[128];
    std::to_chars_result made{digits, std::errc()};
    switch (s.Kind) {
        case 'B':
            made = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(*s.Value.byteValue));
            break;
        case 'I':
            made = std::to_chars(digits, digits + sizeof digits, static_cast<int>(*s.Value.intValue));
            break;
        case 'R':
            made = std::to_chars(digits, digits + sizeof digits, *s.Value.realValue, std::chars_format::fixed,
                                 static_cast<int>(s.Decimals));
            break;
        default: {
            const std::size_t length = *s.Value.textLength;
            s.Buffer.Assign(std::string_view(s.Value.textChars, length));
            break;
        }
    }
    if (IsNumericKind(s.Kind)) {
        // A number too wide for the field is refused before Buffer, StartText or Cursor change:
        // -100 does not go into 3 cells.
        if (made.ec != std::errc() || made.ptr - digits > s.Width) return false;
        s.Buffer.Assign(std::string_view(digits, static_cast<std::size_t>(made.ptr - digits)));
    }
    s.StartText = s.Buffer;
    s.Cursor = 1;
    RedrawField(s);
    return true;
}

void FormatNumber(FieldEditState& s) {
    const FieldText t = TrimBlanks(s.Buffer);
    const std::string_view trimmed = t.View();
    if (trimmed.find('E') != std::string_view::npos) {
        PadLeftInto(s.Buffer, t.chars, t.length, s.Width);
        RedrawField(s);
        return;
    }
    // At most one separator for every three characters: room enough for 80 of them.
    char separated[FieldTextCapacity * 2];
    int length = t.length;
    for (int i = 0; i < length; ++i) separated[i] = t.chars[i];
    const std::size_t point = trimmed.find('.');
    // q is the position, from 1, just behind the integer part; f is that of its first character
    // after any sign.
    int q = point == std::string_view::npos ? length + 1 : static_cast<int>(point) + 1;
    const int f = (t.chars[0] == '+' || t.chars[0] == '-') ? 2 : 1;
    for (;;) {
        q -= 3;
        // Stopping at f keeps a comma from leading: 1234567 gets commas at 5 and 2 and becomes
        // 1,234,567, while -123456 stops at q = 2 and becomes -123,456.
        if (q <= f) break;
        for (int i = length; i >= q; --i) separated[i] = separated[i - 1];
        separated[q - 1] = ',';
        ++length;
    }
    // Commas are dropped when they do not fit: in 8 cells 1234567 is only right-aligned.
    if (length <= s.Width) {
        PadLeftInto(s.Buffer, separated, static_cast<uint8_t>(length), s.Width);
    } else {
        const FieldText typed = s.Buffer;
        PadLeftInto(s.Buffer, typed.chars, typed.length, s.Width);
    }
    RedrawField(s);
}

}  // namespace screen
