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
# Sets `property` to `value` on the cases whose names match `pattern`.
function(kestrel_set_on_matching pattern property value)
  set(matching)
  foreach(kestrel_case IN LISTS kestrel_cases)
    if(kestrel_case MATCHES "${pattern}")
      list(APPEND matching "${kestrel_case}")
    endif()
  endforeach()
  if(matching)
    set_tests_properties(${matching} PROPERTIES ${property} "${value}")
  endif()
endfunction()

if(kestrel_cases)
  # Cases that count employees' notices, or take the right to write them away for a moment, run one
  # at a time: a notice written while another case has revoked that right is lost.
  kestrel_set_on_matching("\\..*(EmployeesHear|Notice)" RESOURCE_LOCK companion_notifications)
  # Cases that fill in the demo company run one at a time: two fillings at once race on the demo owner.
  kestrel_set_on_matching("\\..*DemoCompany" RESOURCE_LOCK demo_company)
endif()
