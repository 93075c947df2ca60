/* The engine's allocator for this process, chosen before the engine starts.
 *
 * WebKit's own allocator returns freed memory from a thread that, once anything was
 * allocated, wakes many times a second; with a page update every second it never rests.
 * The engine reads its choice (Malloc=1: the system allocator) once, from the initialiser of
 * its own library, before main: setting the variable in main reaches only the processes it
 * starts. The program links this library after the engine's, so the dynamic linker runs
 * this initialiser after the C library's (the environment is in place) and before the
 * engine's. A value the user set is left as it is. */
#include <stdlib.h>
#include <string.h>

static int chosen_here;

__attribute__((constructor)) static void choose_engine_allocator(void) {
  /* VELKIN_ENGINE_DEFAULTS=1: none of the program's engine settings (host/gtk/startup_env.h). */
  const char* defaults = getenv("VELKIN_ENGINE_DEFAULTS");
  if (defaults && strcmp(defaults, "1") == 0) return;
  if (!getenv("Malloc")) chosen_here = setenv("Malloc", "1", 0) == 0;
}

/* Whether the initialiser above set Malloc (then it is the program's own, not the user's). */
__attribute__((visibility("default"))) int velkin_engine_allocator_chosen_early(void) { return chosen_here; }
