// The peer of the logo bench: the same PNG as Base64, decoded by pngjs and
// turned into raster bands by @point-of-sale/receipt-printer-encoder's
// image() with Floyd-Steinberg dithering, as the project dithers.
//
//   node logo-peer.mjs LOGO.png  ->  {"seconds": S, "bytes": N}
import fs from 'node:fs';
import { PNG } from 'pngjs';
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';
import { medianSecondsPerCall } from './timing.mjs';

function printLogo(base64) {
    const png = PNG.sync.read(Buffer.from(base64, 'base64'));
    const encoder = new ReceiptPrinterEncoder({ language: 'esc-pos', columns: 48, imageMode: 'raster' });
    return encoder
        .initialize()
        .image({ data: png.data, width: png.width, height: png.height }, png.width, png.height, 'floydsteinberg')
        .encode();
}

const base64 = fs.readFileSync(process.argv[2]).toString('base64');
const bytes = printLogo(base64).length;
const seconds = medianSecondsPerCall(() => printLogo(base64), { batches: 7, batchSeconds: 0.2 });
console.log(JSON.stringify({ seconds, bytes }));
