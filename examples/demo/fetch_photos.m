function paths = fetch_photos(cache_dir, names)
% FETCH_PHOTOS  Paths of the named photographs of scikit-image's data folder,
%   kept in CACHE_DIR. A missing one is taken out of Debian's python3-skimage
%   package, which is downloaded (not installed) once into a temporary folder.
%   Returns {} when any photograph cannot be had; the caller then generates
%   its textures instead.
paths = cell(size(names));
missing = false(size(names));
for k = 1:numel(names)
  paths{k} = fullfile(cache_dir, [names{k} '.png']);
  missing(k) = ~usable(paths{k});
end
if ~any(missing)
  return;
end
if exist(cache_dir, 'dir') ~= 7
  mkdir(cache_dir);
end
work = tempname();
mkdir(work);
cleanup = onCleanup(@() remove_folder(work));
% A time limit keeps a machine without a reachable mirror from stalling.
status = system(sprintf(['cd "%s" && timeout 90 apt-get download -q ' ...
                         'python3-skimage >/dev/null 2>&1'], work));
debs = dir(fullfile(work, 'python3-skimage_*.deb'));
if status ~= 0 || isempty(debs)
  paths = {};
  return;
end
deb = fullfile(work, debs(1).name);
% One pass over the package unpacks just the wanted members, flattened.
members = sprintf(' "*/skimage/data/%s.png"', names{missing});
system(sprintf(['dpkg-deb --fsys-tarfile "%s" | tar -x -C "%s" --wildcards ' ...
                '--transform="s,.*/,," %s 2>/dev/null'], deb, work, members));
for k = find(missing)
  unpacked = fullfile(work, [names{k} '.png']);
  if ~usable(unpacked)
    paths = {};
    return;
  end
  movefile(unpacked, paths{k});
end
end

function ok = usable(path)
ok = false;
if exist(path, 'file') ~= 2
  return;
end
info = dir(path);
ok = ~isempty(info) && info(1).bytes > 0;
end

function remove_folder(path)
if exist(path, 'dir') ~= 7
  return;
end
if exist('OCTAVE_VERSION', 'builtin')
  % Octave would ask before removing a folder tree; MATLAB never asks.
  old = confirm_recursive_rmdir(false);
  rmdir(path, 's');
  confirm_recursive_rmdir(old);
else
  rmdir(path, 's');
end
end
