# The product's name and version and the maker's details, kept in one place for
# the program's build and the fuzz project (fuzz/), which builds the store on its
# own and must name the settings file exactly as the program does. Included
# before project(), which takes the version from here.

# With the version it makes the name the program goes by ("Sumquill 1.10"), in
# its windows and in its settings file's name.
set(SUMQUILL_PRODUCT_NAME "Sumquill")
set(SUMQUILL_VERSION 1.10)

# The main window's link label, the about dialog and the desktop files take
# these from here.
set(SUMQUILL_MAKER_NAME "Tarnwick Software" CACHE STRING "The maker's name")
set(SUMQUILL_MAKER_HOST "www.tarnwick.example" CACHE STRING "The maker's web address as a host name")
set(SUMQUILL_MAKER_WEB "https://www.tarnwick.example/" CACHE STRING "The maker's full web address")
set(SUMQUILL_MAKER_MAIL "hello@tarnwick.example" CACHE STRING "The maker's mail address")
set(SUMQUILL_MAKER_NOTICE "© 2026 Tarnwick Software" CACHE STRING "The maker's legal notice")
