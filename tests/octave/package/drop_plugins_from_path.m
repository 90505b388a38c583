function drop_plugins_from_path ()
  % Takes every folder that holds a plug-in off the path, so that the build
  % tree's MEX files cannot stand in for the ones under test.
  while ! isempty (which ('scoreLinks'))
    rmpath (fileparts (which ('scoreLinks')));
  end
end
