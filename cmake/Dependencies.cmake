# Every dependency is a Debian 12 package; scripts/install-deps.sh installs them.
function(droplet_require_package found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: install the Debian package '${package}' (scripts/install-deps.sh does it)")
  endif()
endfunction()

find_package(SUNDIALS 6.4 CONFIG QUIET)
droplet_require_package(SUNDIALS_FOUND "SUNDIALS 6.4" libsundials-dev)
foreach(component ida nvecopenmp sunmatrixband sunlinsolband)
  if(NOT TARGET SUNDIALS::${component})
    message(FATAL_ERROR "SUNDIALS component '${component}' not found: install the Debian package 'libsundials-dev'")
  endif()
endforeach()

# LAPACK and BLAS of the Newton solver: OpenBLAS, its OpenMP build. The solver shares
# the dense kernels of one factorisation among the nThreads threads, so the library is
# called from several threads at once: the serial build is not safe for that (its
# buffer pool has no lock), and the pthread build starts a pool of its own at load
# time. The OpenMP build runs a call on the calling thread alone inside a parallel
# section, and the solver sets the library's thread count to one for the calls
# outside, so it never starts a thread. Debian's library switch would hand another
# build to a program linked to the generic name, so this one is linked by its own
# folder (which also goes into the run path).
set(openblas_dir /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-openmp)
find_library(OPENBLAS_LIBRARY openblas PATHS ${openblas_dir} NO_DEFAULT_PATH)
droplet_require_package(OPENBLAS_LIBRARY "OpenMP OpenBLAS" libopenblas-openmp-dev)
find_path(OPENBLAS_INCLUDE_DIR cblas.h PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-openmp NO_DEFAULT_PATH)
droplet_require_package(OPENBLAS_INCLUDE_DIR "OpenMP OpenBLAS headers" libopenblas-openmp-dev)
find_path(LAPACK_INCLUDE_DIR lapack.h)
droplet_require_package(LAPACK_INCLUDE_DIR "LAPACK headers (lapack.h)" liblapacke-dev)
add_library(droplet_openblas INTERFACE)
target_link_libraries(droplet_openblas INTERFACE ${OPENBLAS_LIBRARY})
target_include_directories(droplet_openblas INTERFACE ${OPENBLAS_INCLUDE_DIR} ${LAPACK_INCLUDE_DIR})
target_link_options(droplet_openblas INTERFACE "LINKER:-rpath,${openblas_dir}")

find_package(GSL QUIET)
droplet_require_package(GSL_FOUND "GSL" libgsl-dev)

find_package(Eigen3 3.4 CONFIG QUIET)
droplet_require_package(Eigen3_FOUND "Eigen 3.4" libeigen3-dev)

find_package(yaml-cpp CONFIG QUIET)
droplet_require_package(yaml-cpp_FOUND "yaml-cpp" libyaml-cpp-dev)

find_package(OpenMP QUIET COMPONENTS CXX C)
droplet_require_package(OpenMP_CXX_FOUND "OpenMP" "g++ (libgomp)")

find_package(GTest QUIET)
droplet_require_package(GTest_FOUND "GoogleTest" libgtest-dev)

if(DROPLET_BUILD_BENCHMARKS)
  find_package(benchmark QUIET)
  droplet_require_package(benchmark_FOUND "Google Benchmark" libbenchmark-dev)
endif()
