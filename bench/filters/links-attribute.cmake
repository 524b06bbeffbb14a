# The attribute join is measured against an indexed sqlite3 join.
if(target MATCHES "attribute")
  find_package(SQLite3 REQUIRED)
  target_link_libraries(${target} PRIVATE SQLite::SQLite3)
endif()
