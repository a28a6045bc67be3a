#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kovra::preview {

// What a thermal printer would make of a byte stream, for people and tests:
// the paper as pictures and the text as a transcript.
struct ReceiptPreview {
    // The printed text line by line, with markers for what is not text:
    // "[cut]", "[drawer]", "[image 576×120]".
    //
    // Each printed line is one line of UTF-8 ending in "\n", trailing spaces
    // dropped; a line feed on an empty buffer gives an empty line, feeds by
    // dots (ESC J) give none, a wrapped line gives one line per printed row.
    // Tabs and position commands show as spaces, one per 12 dots. CR is
    // ignored (CR LF is one line). A marker stands alone on its line:
    //   [image W×H]       raster bands (GS v 0) in dots as printed, scaling
    //                     included; consecutive bands of one width make one
    //   [cut] [partial cut]  GS V, ESC i (full), ESC m (partial)
    //   [drawer]          the drawer pulse, ESC p
    //   [beep]            ESC B n t
    //   [alert]           the kitchen alert, ESC C m t n
    //   [barcode KIND TEXT]  GS k as drawn (KIND: UPC-A, EAN-13, CODE128, ...),
    //                     TEXT what a reader decodes (check digits added,
    //                     CODE128 code sets undone), non-ASCII bytes as '?'
    //   [qr DATA]         a QR code printed by GS ( k, its stored data
    //   [pdf417 DATA], [aztec DATA], [datamatrix DATA]  the same, drawn
    //   [maxicode DATA], [gs1 databar DATA], [composite DATA]  not drawn
    //   [... (not printed)]  a symbol that the printer refuses (bad data,
    //                     wider than the printing area), with its data
    //   [NV graphic KC (not printed)], [download graphic KC defined], ...
    //                     GS ( L functions of graphics kept in the printer
    //   [unprinted TEXT]  text still in the line buffer at the stream's end,
    //                     which a printer holds back until the line ends
    //   [truncated]       the paper went past its cap (PaperRoll::maxRows)
    //   [transcript truncated]  the transcript reached its own cap
    //                     (Transcript::maxBytes); nothing follows it
    // Markers for commands that do not end a line (drawer, beep, alert) come
    // before the line being built when they arrived.
    std::string transcript;
    // One PNG file's bytes per cut-off page (the stream's tail after its last
    // cut is a page too when anything was printed there).
    std::vector<std::string> pagePngs;
    // The whole stream as one roll, cuts drawn as a row of their own: dashes
    // for a full cut, dots for a partial one. 1 dot = 1 pixel, one-bit grey.
    std::string rollPng;
    // Bytes of commands the interpreter does not know, skipped by their
    // documented length.
    std::size_t unknownBytes = 0;
    // True when the paper was longer than the cap and its end was dropped.
    bool truncated = false;
};

// Paper widths in dots of the 80 mm and 58 mm printers.
inline constexpr int paperDots80mm = 576;
inline constexpr int paperDots58mm = 384;

// Interprets `stream` as the printer of the given paper width would. Never
// fails: anything the interpreter cannot use is skipped and counted.
ReceiptPreview previewReceipt(std::span<const std::uint8_t> stream, int paperDots);

} // namespace kovra::preview
