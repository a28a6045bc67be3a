#include "till/preview/GraphicsCommands.h"

#include "till/preview/PrintEngine.h"

#include <algorithm>
#include <string>

namespace kovra::preview {

namespace {

using Parameters = std::span<const std::uint8_t>;

int word(Parameters parameters, std::size_t at) {
    return parameters[at] + 256 * parameters[at + 1];
}

// fn 112: a bx by c xL xH yL yH, then the rows, each (x + 7) / 8 bytes.
// A second colour of the same size prints over the first, as the printers
// without red ink do.
void storeRasterGraphic(PrintEngine& engine, Parameters rest) {
    if (rest.size() < 8)
        return;
    const int scaleX = rest[1] == 2 ? 2 : 1;
    const int scaleY = rest[2] == 2 ? 2 : 1;
    const int bytesPerRow = (word(rest, 4) + 7) / 8;
    const int height = word(rest, 6);
    const Parameters data = rest.subspan(8);
    if (bytesPerRow == 0 || height == 0 || data.size() < static_cast<std::size_t>(bytesPerRow) * height)
        return;
    BufferedGraphic& graphic = engine.graphic();
    const bool overprint = graphic.bytesPerRow == bytesPerRow && graphic.height == height;
    if (!overprint) {
        graphic = BufferedGraphic{};
        graphic.rows.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytesPerRow) * height);
    } else {
        for (std::size_t at = 0; at < graphic.rows.size(); ++at)
            graphic.rows[at] |= data[at];
    }
    graphic.bytesPerRow = bytesPerRow;
    graphic.height = height;
    graphic.scaleX = scaleX;
    graphic.scaleY = scaleY;
}

void printBufferedGraphic(PrintEngine& engine) {
    BufferedGraphic graphic = std::move(engine.graphic());
    engine.graphic() = BufferedGraphic{};
    if (graphic.height == 0)
        return;
    engine.printRaster(graphic.bytesPerRow, graphic.height, graphic.rows, graphic.scaleX, graphic.scaleY);
}

std::string keyCode(Parameters rest, std::size_t at) {
    std::string key;
    for (std::size_t index = at; index < at + 2 && index < rest.size(); ++index)
        key += (rest[index] >= 0x20 && rest[index] < 0x7F) ? static_cast<char>(rest[index]) : '?';
    return key;
}

// The NV and download graphics live in the printer's memory, which the
// preview does not have: their functions are named, not carried out.
void graphicsFunction(PrintEngine& engine, std::uint8_t fn, Parameters rest) {
    switch (fn) {
    case 2:
    case 50:
        printBufferedGraphic(engine);
        break;
    case 112:
        storeRasterGraphic(engine, rest);
        break;
    case 113:
        engine.marker("column graphic (not printed)");
        break;
    case 65:
    case 66:
        engine.marker("NV graphics deleted");
        break;
    case 67:
    case 68:
        engine.marker("NV graphic " + keyCode(rest, 1) + " defined");
        break;
    case 69:
        engine.marker("NV graphic " + keyCode(rest, 0) + " (not printed)");
        break;
    case 81:
    case 82:
        engine.marker("download graphics deleted");
        break;
    case 83:
    case 84:
        engine.marker("download graphic " + keyCode(rest, 1) + " defined");
        break;
    case 85:
        engine.marker("download graphic " + keyCode(rest, 0) + " (not printed)");
        break;
    default:
        break; // queries and settings
    }
}

// Every graphics function has m = 48.
constexpr std::uint8_t graphicsM = 48;

} // namespace

void graphicsCommand(PrintEngine& engine, Parameters p) {
    // 'L' pL pH m fn, then the function's own bytes.
    if (p.size() >= 5 && p[3] == graphicsM)
        graphicsFunction(engine, p[4], p.subspan(5));
}

void longGraphicsCommand(PrintEngine& engine, Parameters p) {
    // 'L' p1 p2 p3 p4 m fn, then the function's own bytes.
    if (p.size() >= 7 && p[5] == graphicsM)
        graphicsFunction(engine, p[6], p.subspan(7));
}

} // namespace kovra::preview
