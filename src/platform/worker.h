// One job run on a thread of its own, for slow work the frame must not wait
// for (encoding and writing a picture). The job may use only what it was
// handed and functions documented as safe on any thread; its results go back
// through its context, read after worker_join. Start, poll and join are for
// the thread that started the job.
#pragma once

struct worker;

// Starts `job(context)` on a new thread; nullptr when no thread could be made
// (the caller may then run the job itself).
worker *worker_start(void (*job)(void *context), void *context);
// True once the job has returned (worker_join then does not wait).
bool worker_done(const worker *w);
// Waits for the job to return and frees the worker; nullptr does nothing.
void worker_join(worker *w);
