/*
 * Starts the output unit tool with its window class and profile.
 */
#include "frame/appstart.h"
#include "outputunit/urk5oc1.h"

int main(int argc, char** argv)
{
    return runProgram<TFRK5EOC1>(argc, argv, outputUnitProfile);
}
