// Fuzz target: drizzlesim's replay on any board text with a few clicks, in every packing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/drizzlesim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Byte 0: packing and skill; byte 1: the number of clicks (0 to 3), each two bytes
    // (column and row, -1 to 17, so both edges and one step past them); then the board text.
    SimOptions options;
    const PackingKind kinds[] = {PackingKind::Squares, PackingKind::Hexagons,
                                 PackingKind::Bubbles};
    options.packing = kinds[data[0] % 3];
    options.skill = (data[0] / 3) % 3;
    const std::size_t clickCount = data[1] % 4;
    std::size_t at = 2;
    std::vector<std::string> clicks;
    for (std::size_t k = 0; k < clickCount && at + 1 < size; ++k, at += 2) {
        clicks.push_back(std::to_string(int(data[at] % 19) - 1) + "," +
                         std::to_string(int(data[at + 1] % 19) - 1));
    }
    const std::string board(reinterpret_cast<const char*>(data + at), size - at);
    std::ostringstream out, err;
    const int status = RunReplay(options, board, clicks, out, err);
    // 0 played, 2 refused with a reason; 1 is a game that never came to rest.
    if (status == 1 || (status == 2 && err.str().empty())) std::abort();
    return 0;
}
