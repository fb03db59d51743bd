#pragma once

// Makes the option lists' own links database links (the option list record
// then reads and writes the link's record, and a database list reads its
// records through it), and shows the variables' pages the label's link.
void InstallOptionListLinks();
