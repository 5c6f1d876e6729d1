/*
 * Declares the entry point of the command, returning 0, 1 or 2.
 */
#pragma once
namespace minihost::cli {
int run_main(int argc, char** argv);
}
