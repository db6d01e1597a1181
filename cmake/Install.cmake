# The version, from the project version alone.

# The project version is the only place the version is written down.
target_compile_definitions(qxlst PRIVATE QXLST_VERSION="${PROJECT_VERSION}")
