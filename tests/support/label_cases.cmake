# Run by CTest after a binary's cases are discovered: labels them all with kestrel_labels, and adds
# gallery to cases named *.PicturesOf* (cases that only render screens to PNG for a look).
if(kestrel_cases)
  set_tests_properties(${kestrel_cases} PROPERTIES LABELS "${kestrel_labels}")
  set(kestrel_gallery_cases)
  foreach(kestrel_case IN LISTS kestrel_cases)
    if(kestrel_case MATCHES "\\.PicturesOf")
      list(APPEND kestrel_gallery_cases "${kestrel_case}")
    endif()
  endforeach()
  if(kestrel_gallery_cases)
    set_tests_properties(${kestrel_gallery_cases} PROPERTIES LABELS "${kestrel_labels};gallery")
  endif()
endif()
