// The text form of the layout files, both ways. Any text that import accepts must come back from
// export and import as the same bytes; any bytes as two layout files must come back from an export
// with --raw byte for byte, and the plain export must differ only where a row does not decode.
#include <cstdint>
#include <string>

#include "batch/layout_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in{data, size};
    const bool asText = in.Byte() % 2 == 0;
    if (asText) {
        const std::string text = in.Take(in.Left());
        const batch::ParsedLayouts parsed = batch::ParseLayoutText(text, "f");
        for (const std::string& e : parsed.errors) FUZZ_CHECK(e.rfind("f:", 0) == 0, e);
        if (!parsed.errors.empty()) {
            FUZZ_CHECK(parsed.start.empty() && parsed.end.empty(), "bytes kept beside errors");
            return 0;
        }
        const std::string again = batch::SetLayoutText(batch::LayoutSectionText(parsed.start, true).text,
                                                       batch::LayoutSectionText(parsed.end, true).text);
        const batch::ParsedLayouts back = batch::ParseLayoutText(again, "again");
        FUZZ_CHECK(back.errors.empty(), back.errors.empty() ? "" : back.errors[0]);
        FUZZ_CHECK(back.start == parsed.start && back.end == parsed.end, again);
        return 0;
    }
    const std::size_t split = in.Left() == 0 ? 0 : in.Below(static_cast<int>(in.Left()) + 1);
    const std::string start = in.Take(split), end = in.Take(in.Left());
    const batch::SectionText s = batch::LayoutSectionText(start, true), e = batch::LayoutSectionText(end, true);
    FUZZ_CHECK(s.damaged.empty() && e.damaged.empty(), "raw refused a row");
    const std::string text = batch::SetLayoutText(s.text, e.text);
    const batch::ParsedLayouts back = batch::ParseLayoutText(text, "export");
    FUZZ_CHECK(back.errors.empty(), back.errors.empty() ? "" : back.errors[0] + "\n" + text);
    FUZZ_CHECK(back.start == start && back.end == end, text);
    const batch::SectionText plain = batch::LayoutSectionText(start, false);
    if (plain.damaged.empty()) FUZZ_CHECK(plain.text == s.text, "--raw changed a set without damage");
    return 0;
}
