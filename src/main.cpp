/*
 * Hands the command line to velkin::run and exits with its result.
 */
#include "host/gtk/run.h"

int main(int argc, char** argv) { return velkin::run(argc, argv); }
