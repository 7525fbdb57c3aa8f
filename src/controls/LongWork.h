#pragma once

#include <functional>

class CancelToken;

// Long work as the user meets it: while it runs, user input to the program
// is held off and the window keeps painting; after 300 ms a modal
// ProgressBox shows it and offers キャンセル (and Esc), which cancels the
// work's token. The box and the hold go when the work ends.
namespace LongWork {

// Makes every long statement of the process (LongStatement) show itself so.
// Called once by the program (and by tests of long work).
void install();

// Runs `job` on this thread as long work with its own token, for work that
// is more than one statement (an export, an import): statements it runs
// through LongStatement share the token, and the job reports progress with
// token.report() and calls token.breathe() between its own steps. Raises
// what the job raises (EAbort when cancelled).
void run(const std::function<void(CancelToken &token)> &job);

// How long work runs before the box shows (300 ms). A test that must see
// the box on however fast a machine may shorten it.
int delayMs();
void setDelayMs(int ms);

} // namespace LongWork
