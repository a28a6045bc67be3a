// The peer of the receipt bench: @point-of-sale/receipt-printer-encoder
// encoding the same 28-line receipt (the same lines, sizes, alignment, bold,
// feed and cut) from the same document, in one process.
//
// The library has no Chinese code page (no GBK/GB18030 among its
// encodings), so it runs with its default automatic code page choice, which
// is the work it does for any mixed-script text: it looks for a code page for
// every character and prints "?" for the Chinese ones it cannot map.
//
//   node receipt-peer.mjs DOCUMENT.json  ->  {"seconds": S, "bytes": N}
import fs from 'node:fs';
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';
import { medianSecondsPerCall } from './timing.mjs';

const boldOn = '\u001bE\u0001';
const boldOff = '\u001bE\u0000';
// Remark: [width, height] of the text, and whether the line is aligned.
const sizes = { 0: [1, 1], 1: [1, 2], 2: [2, 1], 3: [2, 2], 4: [1, 1], 5: [1, 2], 6: [2, 1], 7: [2, 2] };
const alignments = ['left', 'center', 'right'];

function addText(encoder, item) {
    const [width, height] = sizes[item.remark] ?? [1, 1];
    const aligned = item.remark >= 4 && item.remark <= 7;
    encoder.size(width, height);
    encoder.align(aligned ? alignments[Math.min(item.para?.[0] ?? 0, 2)] : 'left');
    let text = item.content;
    const bold = text.startsWith(boldOn);
    if (bold) text = text.slice(boldOn.length).replace(boldOff, '');
    if (bold) encoder.bold(true);
    encoder.line(text.replace(/\n$/, ''));
    if (bold) encoder.bold(false);
}

function encodeReceipt(document) {
    const encoder = new ReceiptPrinterEncoder({ language: 'esc-pos', columns: document.printerWidth });
    encoder.initialize();
    for (const item of document.contents) {
        if (item.type === 0) addText(encoder, item);
        else if (item.type === 1 && item.remark === 0) encoder.newline(item.para?.[0] ?? 1);
        else if (item.type === 1 && item.remark === 1) encoder.cut('partial');
    }
    return encoder.encode();
}

const text = fs.readFileSync(process.argv[2], 'utf8');
const bytes = encodeReceipt(JSON.parse(text)).length;
// Each receipt starts from the page's JSON text, as the project's does.
const seconds = medianSecondsPerCall(() => encodeReceipt(JSON.parse(text)));
console.log(JSON.stringify({ seconds, bytes }));
