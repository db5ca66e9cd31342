// The title screen's letter cells, counted on the tutor's own title drawn in
// memory: the cells of the full, lower-half and upper-half blocks.
#pragma once

int count_title_letter_cells();
