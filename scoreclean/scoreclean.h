// scoreclean: resets pfile.dat to the ten default entries after a question.
#pragma once

void scoreclean_main();
