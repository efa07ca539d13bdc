#include "appstart.h"
#include "urk5e.h"

int main(int argc, char** argv)
{
    return runProgram<TFRK5E>(argc, argv, receiverProfile);
}
