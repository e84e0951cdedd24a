// korvel2_lab: one tool for match files (tools/lab/lab_cli.cpp holds its commands).
#include <string>
#include <vector>

#include "tools/lab/lab_cli.hpp"

int main(int argc, char** argv) { return k2::lab::lab_command(std::vector<std::string>(argv + 1, argv + argc)); }
