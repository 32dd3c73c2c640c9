/*
 * Names the calling thread through pthread_setname_np, ignoring any failure.
 */
#include <pthread.h>

#include "sys/thread_name.h"

namespace orvane {

void nameCurrentThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace orvane
