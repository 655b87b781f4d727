// Writes the bash completions of tbl2pdb and pdb2tbl from their option tables:
// korvel_completion TBL2PDB_FILE PDB2TBL_FILE
#include <cstdio>
#include <fstream>

#include "cli/programs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: korvel_completion TBL2PDB_FILE PDB2TBL_FILE\n", stderr);
    return 2;
  }
  const korvel::cli::ProgramDeclaration* programs[] = {&korvel::cli::kTbl2pdb, &korvel::cli::kPdb2tbl};
  for (int i = 0; i < 2; ++i) {
    std::ofstream out(argv[i + 1], std::ios::binary);
    out << korvel::cli::BashCompletion(*programs[i]);
    if (!out.flush()) {
      std::fprintf(stderr, "korvel_completion: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
