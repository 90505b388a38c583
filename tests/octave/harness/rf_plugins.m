function names = rf_plugins ()
  % The names of the plug-ins, from the list in plugins/PLUGINS.
  list = fullfile (fileparts (mfilename ('fullpath')), '..', '..', '..', 'plugins', 'PLUGINS');
  names = regexp (fileread (list), '^[A-Za-z]\w*', 'match', 'lineanchors');
end
