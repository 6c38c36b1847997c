// Drives the bit buffer with a script of reads and writes taken from the input.
#include <cstdint>
#include <cstddef>

#include <string>

#include "resources/Buffer.h"

// The input is both data and script: the preloaded bytes come from the same bytes after the first
// that the loop then runs as operations.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Kite::Buffer buffer;
    const size_t rest = size - 1;
    // Preloads 0 to all of the bytes after the first; for size 10 and data[0] = 200, rest is 9 and
    // 200 % 10 gives 0 preloaded bytes.
    const size_t preload = data[0] % (rest + 1);
    buffer.SetData(data + 1, static_cast<int32_t>(preload));
    uint8_t scratch[16];
    for (size_t i = 1; i < size; ++i) {
        const uint8_t op = data[i];
        const int32_t n = op & 0x1F;
        // The top three bits pick one of eight cases and the low five give n from 0 to 31, so bit
        // counts run from 1 to 32.
        switch (op >> 5) {
        case 0: buffer.WriteBits(static_cast<int32_t>(op * 2654435761u), n + 1); break;
        case 1: buffer.ReadBits(n + 1, (op & 1) != 0); break;
        case 2: buffer.WriteByte(op); break;
        case 3: buffer.ReadByte(); buffer.ReadShort(); break;
        case 4: buffer.ReadString(); break;
        case 5: buffer.WriteString(std::string(static_cast<size_t>(n), 'k')); break;
        case 6: buffer.ReadBytes(scratch, n % 16); buffer.ReadLong(); break;
        // Only the op 0xE0 clears the buffer; every other op of this case rewinds the read
        // position.
        default: if (n == 0) buffer.Clear(); else buffer.RewindRead(); break;
        }
        (void)buffer.AtEnd();
        (void)buffer.GetDataLength();
    }
    return 0;
}
