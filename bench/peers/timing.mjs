// Times a function the way the C++ benches do: warm up, then batches of many
// calls, and the median of the batches' time per call, in seconds.
export function medianSecondsPerCall(run, { batches = 15, batchSeconds = 0.05 } = {}) {
    let perBatch = 1;
    for (;;) {
        const start = process.hrtime.bigint();
        for (let i = 0; i < perBatch; i++) run();
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        if (seconds >= batchSeconds) break;
        perBatch = Math.max(perBatch * 2, Math.ceil(perBatch * batchSeconds / Math.max(seconds, 1e-9)));
    }
    const times = [];
    for (let b = 0; b < batches; b++) {
        const start = process.hrtime.bigint();
        for (let i = 0; i < perBatch; i++) run();
        times.push(Number(process.hrtime.bigint() - start) / 1e9 / perBatch);
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
}
