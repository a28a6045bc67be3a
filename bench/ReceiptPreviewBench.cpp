// How long a preview of a typical ticket takes: a 576 x 200 logo in raster
// bands and about 1.2 KB of GBK text and commands, as the till prints them.
#include "platform/text/Codepage.h"
#include "till/preview/PrintEngine.h"
#include "till/preview/ReceiptInterpreter.h"
#include "till/preview/ReceiptPreview.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace kovra::preview;

// 72 bytes of eight dots each give a row its 576 dots.
constexpr int logoBytesPerRow = 72;
constexpr int logoRows = 200;
constexpr int bandRows = 24;

// Nine bands carry the 200 rows: eight of 24 and, from row 192 on, a last one of 8. With eight
// header bytes and three feed bytes per band, the logo comes to 2 + 9 * 11 + 72 * 200 = 14501
// bytes.
void appendLogo(std::string& stream) {
    stream += "\x1B@";
    for (int top = 0; top < logoRows; top += bandRows) {
        const int rows = std::min(bandRows, logoRows - top);
        // The explicit length keeps the closing zero byte, at which a plain literal would end.
        // Width and row count follow, low byte first; both fit in one byte, so the high bytes are
        // zero.
        stream += std::string("\x1Dv0\x00", 4);
        stream += static_cast<char>(logoBytesPerRow);
        stream += '\0';
        stream += static_cast<char>(rows);
        stream += '\0';
        // 7 and 13 both leave 1 when divided by 3, so 0xF0 falls where row + column is a multiple
        // of 3: row 0 starts F0 0F 0F, row 1 starts 0F 0F F0.
        for (int row = top; row < top + rows; ++row)
            for (int column = 0; column < logoBytesPerRow; ++column)
                stream += static_cast<char>((row * 7 + column * 13) % 3 == 0 ? 0xF0 : 0x0F);
        stream += std::string("\x1BJ\x00", 3);
    }
}

void appendText(std::string& stream) {
    const auto gbk = [](const char* utf8) { return kovra::Codepage::toGbk(utf8); };
    // The literal is split because a hex escape swallows every hex digit after it: the letter a
    // would otherwise become part of the escape.
    stream += "\x1B"
              "a\x01\x1D!\x11" +
              gbk("欢迎光临 本店") +
              "\n\x1D!\x00\x1B"
              "a\x00";
    stream += gbk("单号: 20261215-0042     台号: A12\n");
    stream += gbk("时间: 2026-12-15 12:30   人数: 4\n");
    stream += "------------------------------------------------\n";
    const char* dishes[] = {"宫保鸡丁", "鱼香肉丝", "麻婆豆腐", "水煮牛肉", "回锅肉",   "酸辣汤",
                            "米饭",     "青岛啤酒", "可乐",     "扬州炒饭", "糖醋里脊", "干煸四季豆",
                            "小笼包",   "红烧肉",   "清蒸鲈鱼", "拍黄瓜",   "蛋花汤",   "西红柿炒蛋",
                            "口水鸡",   "夫妻肺片", "担担面",   "酸菜鱼",   "豆浆",     "凉面"};
    for (const char* dish : dishes)
        stream += gbk(dish) + gbk("                x1      28.00\n");
    stream += "------------------------------------------------\n";
    stream += "\x1D!\x01" + gbk("合计:                        336.00") + "\n\x1D!\x00";
    stream += gbk("微信支付                               336.00\n");
    stream += gbk("谢谢惠顾，欢迎再次光临！\n");
    stream += std::string("\x1BJ\x2A\x1DV\x01\x1Bp\x00\x19\xFA", 10);
}

std::size_t logoStreamBytes() {
    std::string logo;
    appendLogo(logo);
    return logo.size();
}

std::string typicalTicket() {
    std::string stream;
    appendLogo(stream);
    appendText(stream);
    return stream;
}

// The span borrows the string's memory, so the string must outlive it and stay unchanged
// meanwhile.
std::span<const std::uint8_t> bytesOf(const std::string& stream) {
    return std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
}

void previewTypicalTicket(benchmark::State& state) {
    // Built ahead of the loop, which keeps the GBK conversion out of the measured time.
    const std::string ticket = typicalTicket();
    for (auto _ : state)
        benchmark::DoNotOptimize(previewReceipt(bytesOf(ticket), paperDots80mm));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ticket.size()));
    state.counters["stream_bytes"] = static_cast<double>(ticket.size());
    state.counters["text_bytes"] = static_cast<double>(ticket.size() - logoStreamBytes());
}
BENCHMARK(previewTypicalTicket)->Unit(benchmark::kMillisecond);

// The interpretation alone, without the PNG encoding.
void interpretTypicalTicket(benchmark::State& state) {
    const std::string ticket = typicalTicket();
    for (auto _ : state) {
        // A new engine per pass, so that no pass starts with what the last one left behind;
        // constructing it counts in the time.
        PrintEngine engine(paperDots80mm);
        benchmark::DoNotOptimize(interpretEscPos(bytesOf(ticket), engine));
    }
}
BENCHMARK(interpretTypicalTicket)->Unit(benchmark::kMillisecond);

} // namespace
