#pragma once

#include <string>
#include <vector>

namespace kovra {

// The print journal from the command line, in the till's working folder (the
// current directory), whether the till runs or not: the running till reads
// the journal on every pass of its retry worker, so a ticket set to print
// again goes out with the next pass and a discarded one is never sent.
namespace JournalCommands {

// `--journal`: the unprinted tickets, one line each: id, printer, state, age,
// the first line of its text. 1 when the journal file cannot be read.
int list();
// `--journal-print ID...`: the held, unconfirmed or finished tickets print
// again, headed as reprints. `--journal-discard ID...`: the waiting, held or
// unconfirmed tickets never print. Each ticket is told on its own line; 1
// when any id is no number, unknown, or its ticket cannot be acted on.
int reprint(const std::vector<std::string>& ids);
int discard(const std::vector<std::string>& ids);

} // namespace JournalCommands

} // namespace kovra
