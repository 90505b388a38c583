function video = load_frames(folder, max_frames, max_width)
% LOAD_FRAMES  The images of FOLDER (PNG, JPEG, BMP, TIFF or GIF), in the
%   order of their names, as one height x width x 3 x frames clip of RGB
%   doubles in [0, 1]. Keeps the first MAX_FRAMES; frames wider than
%   MAX_WIDTH pixels are shrunk to it. Every image must have the size of the
%   first.
files = {};
for ext = {'png', 'jpg', 'jpeg', 'bmp', 'tif', 'tiff', 'gif'}
  for pattern = {lower(ext{1}), upper(ext{1})}
    found = dir(fullfile(folder, ['*.' pattern{1}]));
    files = [files, {found.name}]; %#ok<AGROW>
  end
end
files = unique(files);     % sorted; a case-blind file system lists some twice
if isempty(files)
  error('demo:frames', 'No images (png, jpg, bmp, tif, gif) in %s', folder);
end
files = files(1:min(numel(files), max_frames));
for k = 1:numel(files)
  [img, map] = imread(fullfile(folder, files{k}));
  if ~isempty(map)
    img = ind2rgb(img, map);
  elseif isinteger(img)
    img = double(img) / double(intmax(class(img)));
  else
    img = double(img);
  end
  if size(img, 3) == 1
    img = repmat(img, [1 1 3]);
  end
  img = img(:, :, 1:3);
  if size(img, 2) > max_width
    img = resize(img, max_width);
  end
  if k == 1
    video = zeros([size(img) numel(files)]);
  elseif ~isequal(size(img), size(video(:, :, :, 1)))
    error('demo:frames', '%s is not of the size of %s', files{k}, files{1});
  end
  video(:, :, :, k) = img;
end
end

function out = resize(img, width)
% Bilinear, after a box blur that keeps the shrinking from aliasing.
[h, w, ~] = size(img);
f = w / width;
height = max(1, round(h / f));
k = max(1, round(f));
box = ones(k) / k ^ 2;
[xi, yi] = meshgrid(linspace(1, w, width), linspace(1, h, height));
out = zeros(height, width, 3);
for c = 1:3
  plane = conv2(img(:, :, c), box, 'same') ./ conv2(ones(h, w), box, 'same');
  out(:, :, c) = interp2(plane, xi, yi, 'linear');
end
end
