# The fuzz targets and the libraries each one exercises; the fuzz build and the
# replay tests both read this list.
set(lumikko_fuzz_targets text encoding pages picture names store)
set(lumikko_fuzz_libs_text lumikko_text)
set(lumikko_fuzz_libs_encoding lumikko_text)
set(lumikko_fuzz_libs_pages lumikko_browse)
set(lumikko_fuzz_libs_picture lumikko_picture)
set(lumikko_fuzz_libs_names lumikko_browse)
set(lumikko_fuzz_libs_store lumikko_store)
