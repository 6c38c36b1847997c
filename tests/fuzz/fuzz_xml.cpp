// Reads arbitrary bytes as XML in every encoding the reader knows.
#include <cstdint>
#include <cstddef>

#include "resources/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // With -1 the reader picks the encoding itself; 0 to 4 are forced.
    for (int encoding = -1; encoding <= 4; ++encoding) {
        Kite::XMLParser parser;
        if (encoding >= 0) parser.ForceEncoding(encoding);
        parser.OpenMemory(data, size, "fuzz.xml");
        Kite::XMLItem item;
        // At most size plus 16 items are read, so a reader that keeps yielding items cannot loop
        // forever.
        for (size_t guard = 0; guard < size + 16 && parser.NextItem(item); ++guard) {
            for (auto it : item.attributeOrder) (void)it->second.size();
        }
        (void)parser.HasError();
    }
    return 0;
}
