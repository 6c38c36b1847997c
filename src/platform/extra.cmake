# The Direct3D stand-in draws with OpenGL through an EGL context.
target_link_libraries(kite_platform PUBLIC PkgConfig::EGL PkgConfig::GL)
