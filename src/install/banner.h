// The maker's contact banner.
#ifndef SUMBOX_INSTALL_BANNER_H_
#define SUMBOX_INSTALL_BANNER_H_

// Prints the five banner lines to standard output.
void AuthorInformation();

#endif  // SUMBOX_INSTALL_BANNER_H_
